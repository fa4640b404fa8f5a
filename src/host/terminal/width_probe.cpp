#include "host/terminal/width_probe.h"

#include "host/cells/cp437.h"
#include "host/terminal/terminfo_strings.h"
#include "text/utf8.h"

namespace host::terminal {

namespace {
constexpr std::string_view kAskForPlace = "\x1b[6n";
constexpr std::uint8_t kHorizontalLine = 0xC4;
}  // namespace

std::string WidthProbe::Bytes(TerminfoEntry& terminal) {
  const auto move = terminal.Format(terminal.String("cup"), kRow - 1, 0);
  if (!move || move->empty()) return {};
  std::string line;
  if (terminal.Utf8()) {
    text::AppendUtf8(line, cells::Cp437Glyph(kHorizontalLine));
  } else {
    // The line-drawing set, as the frames would use it.
    const AlternateGlyph glyph = terminal.Alternate('q');
    const std::string enter = Control(terminal, "smacs"), exit = Control(terminal, "rmacs");
    if (!glyph.alternate || enter.empty()) return {};
    line = enter + glyph.glyph + exit;
  }
  // The cell is blanked again at once: the first frame clears the screen, but
  // a silent terminal has it waited for.
  return WithoutPadding(*move) + line + std::string(kAskForPlace) + "\r ";
}

std::optional<bool> WidthProbe::TwoColumns(const CursorReport& report) {
  if (report.row != kRow) return std::nullopt;
  if (report.column == 3) return true;
  if (report.column == 2) return false;
  return std::nullopt;
}

}  // namespace host::terminal
