#include "host/terminal/terminfo_strings.h"

#include <cctype>
#include <cstdint>

#include "host/cells/colour.h"

namespace host::terminal {

using cells::Colour;

std::string WithoutPadding(std::string_view control) {
  std::string out;
  for (std::size_t i = 0; i < control.size(); ++i) {
    if (control.compare(i, 2, "$<") == 0) {
      std::size_t end = i + 2;
      while (end < control.size() && (std::isdigit(static_cast<unsigned char>(control[end])) != 0 ||
                                      control[end] == '.' || control[end] == '*' || control[end] == '/')) {
        ++end;
      }
      if (end < control.size() && control[end] == '>' && end > i + 2) {
        i = end;
        continue;
      }
    }
    out += control[i];
  }
  return out;
}

std::string Control(TerminfoEntry& terminal, const char* name) { return WithoutPadding(terminal.String(name)); }

cells::TerminalStrings StringsOf(TerminfoEntry& terminal, const ColourPolicy& colours) {
  cells::TerminalStrings strings;
  const auto with = [&terminal](const char* name) {
    return [&terminal, text = std::string(terminal.String(name))](int value) {
      return text.empty() ? std::string() : WithoutPadding(terminal.Format(text, value).value_or(""));
    };
  };
  const std::string cup(terminal.String("cup"));
  strings.move = [&terminal, cup](int row, int column) {
    return WithoutPadding(terminal.Format(cup, row, column).value_or(""));
  };
  if (!terminal.String("hpa").empty()) strings.move_in_row = with("hpa");
  // terminfo numbers a direct colour by its 0xRRGGBB.
  const auto colour = [&with, direct_sgr = colours.DirectSgr()](const char* name, bool foreground) {
    return [numbered = with(name), direct_sgr, foreground](Colour c) {
      if (!c.IsRgb()) return numbered(c.Index());
      return direct_sgr ? cells::DirectColourSgr(foreground, c.RgbValue()) : numbered(static_cast<int>(c.RgbValue()));
    };
  };
  strings.foreground = colour("setaf", true);
  strings.background = colour("setab", false);
  if (!terminal.String("ech").empty()) strings.erase_characters = with("ech");
  strings.clear = Control(terminal, "clear");
  strings.clear_to_end_of_line = Control(terminal, "el");
  strings.normal = Control(terminal, "sgr0");
  strings.bold = Control(terminal, "bold");
  strings.blink = Control(terminal, "blink");
  strings.underline = Control(terminal, "smul");
  strings.reverse = Control(terminal, "rev");
  strings.enter_alternate = Control(terminal, "smacs");
  strings.exit_alternate = Control(terminal, "rmacs");
  strings.background_erase = terminal.Flag("bce");
  strings.last_cell_scrolls = terminal.Flag("am") && !terminal.Flag("xenl");
  return strings;
}

}  // namespace host::terminal
