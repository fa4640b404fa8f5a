#include "host/terminal/terminal_modes.h"

#include "host/terminal/terminfo_strings.h"

namespace host::terminal {

TerminalModes ModesOf(TerminfoEntry& terminal, const TerminalEnvironment& environment, bool mouse) {
  TerminalModes modes;
  std::string& on = modes.on;
  std::string& off = modes.off;
  // Button presses and releases only (1000), no motion, in the SGR form
  // (1006), where the terminal reports the mouse at all.
  if (mouse && (!terminal.String("kmous").empty() || !terminal.String("XM").empty() || environment.XtermLike())) {
    on += "\x1b[?1000h\x1b[?1006h";
    off += "\x1b[?1006l\x1b[?1000l";
  }
  on += "\x1b[?2004h";
  off += "\x1b[?2004l";
  // The cursor takes the colour of the entry's text, bright white: on a
  // terminal whose cursor is its black foreground (urxvt's stock colours,
  // for one), it is otherwise lost on the entry's black row. Only where it
  // can also be given back.
  constexpr const char* kCursorColour = "rgb:ff/ff/ff";
  const std::string set_cursor(terminal.String("Cs")), reset_cursor(terminal.String("Cr"));
  if (!set_cursor.empty() && !reset_cursor.empty()) {
    if (const auto set = terminal.Format(set_cursor, kCursorColour)) {
      on += WithoutPadding(*set);
      off += WithoutPadding(reset_cursor);
    }
  } else if (environment.XtermLike()) {
    on += std::string("\x1b]12;") + kCursorColour + "\x07";
    off += "\x1b]112\x07";
  }
  // And the PC's shape, a blinking underline (DECSCUSR 3), where the
  // terminal takes it: xterm draws a block cursor of the text's own colour
  // black on black, and so hid it in the entry. DECSCUSR 0 gives back only
  // the terminal's default (xterm's is a blinking block): the terminal is
  // asked for the user's own, and that is given back where it answers.
  const std::string shape(terminal.String("Ss"));
  if (!shape.empty()) {
    const auto set = terminal.Format(shape, 3);
    const std::string underline = set ? WithoutPadding(*set) : std::string();
    const std::string restore = Control(terminal, "Se");
    const auto reset = terminal.Format(shape, 0);
    if (!underline.empty() && (!restore.empty() || reset)) {
      modes.cursor_shape = underline;
      modes.shape_back = !restore.empty() ? restore : WithoutPadding(*reset);
    }
  } else if (environment.XtermLike()) {
    modes.cursor_shape = "\x1b[3 q";
    modes.shape_back = "\x1b[0 q";
  }
  if (!modes.cursor_shape.empty()) modes.ask_shape = "\x1bP$q q\x1b\\";
  modes.shape_known = modes.ask_shape.empty();
  // sgr0 may leave the colours (op resets them), and the screen is cleared
  // in them.
  for (const char* name : {"sgr0", "op", "clear"}) modes.leave += Control(terminal, name);
  return modes;
}

void TerminalModes::ShapeReported(std::optional<std::string_view> number) {
  shape_known = true;
  if (number && !cursor_shape.empty()) shape_back = "\x1b[" + std::string(*number) + " q";
}

}  // namespace host::terminal
