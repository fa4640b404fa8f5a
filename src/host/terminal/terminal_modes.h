#pragma once
// The modes the program makes on the terminal, with their undoing: mouse
// reports, bracketed paste, a cursor colour that shows in the entry and the
// PC's cursor shape; and what leaves the terminal in its own colours.

#include <optional>
#include <string>
#include <string_view>

#include "host/terminal/terminfo_entry.h"
#include "host/terminal/terminal_environment.h"

namespace host::terminal {

struct TerminalModes {
  // Makes the modes, and undoes them, but for the cursor's shape.
  std::string on;
  std::string off;
  // The PC's blinking underline, where the terminal takes it: written again
  // whenever curses has shown the cursor with its own shape, once the user's
  // own is known (Shape).
  std::string cursor_shape;
  // Gives the user's own shape back: the one the terminal reported, else
  // what terminfo says restores it (Se), else DECSCUSR 0. On the way out it
  // goes after curses's cnorm, whose CSI ? 12 l would stop a blinking
  // cursor's blinking.
  std::string shape_back;
  // Asks the terminal for its cursor style (DECRQSS), written before the
  // shape is changed; only where the terminal takes a shape, since one that
  // does not may print the question.
  std::string ask_shape;
  // Before the terminal is handed back: its own colours and a clear screen,
  // so that one without an alternate screen (GNU screen by default) is not
  // left in the program's colours.
  std::string leave;

  // The shape is changed only once the terminal has told the user's own, or
  // has shown it will not (an answer after the question came first): an end
  // before that has no shape to give back.
  bool shape_known = false;

  std::string Shape() const { return shape_known ? cursor_shape : std::string(); }
  std::string ShapeBack() const { return shape_known ? shape_back : std::string(); }
  // What makes and undoes the modes around a stop, and what hands the
  // terminal back on every way out before curses's own part (ShapeBack
  // after it).
  std::string On() const { return on + Shape(); }
  std::string Off() const { return off + ShapeBack(); }
  std::string HandBack() const { return off + leave; }
  // The terminal reported its cursor style `number` (as it came, maybe
  // empty), or, with nothing, will report none.
  void ShapeReported(std::optional<std::string_view> number);
};

// `mouse`: clicks are reported where the terminal can.
TerminalModes ModesOf(TerminfoEntry& terminal, const TerminalEnvironment& environment, bool mouse);

}  // namespace host::terminal
