#pragma once
// The modes the program makes on the terminal, with their undoing: mouse
// reports, bracketed paste, a cursor colour that shows in the entry and the
// PC's cursor shape.

#include <string>

#include "host/terminal/terminal_device.h"
#include "host/terminal/terminal_environment.h"

namespace host::terminal {

struct TerminalModes {
  std::string on, off;
  // The PC's blinking underline, where the terminal takes it: written again
  // whenever curses has shown the cursor with its own shape.
  std::string cursor_shape;
};

// `mouse`: clicks are reported where the terminal can.
TerminalModes ModesOf(TerminalDevice& terminal, const TerminalEnvironment& environment, bool mouse);

}  // namespace host::terminal
