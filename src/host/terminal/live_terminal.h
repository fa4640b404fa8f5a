#pragma once
// The process's terminal, as the backend owns it: the bytes through its
// descriptors, the handlers' flags and curses.

#include <cstdio>

#include "host/posix/end_requests.h"
#include "host/terminal/curses_terminal.h"
#include "host/terminal/handler_flags.h"
#include "host/terminal/terminal_descriptors.h"
#include "host/terminal/terminal_device.h"
#include "host/terminal/terminal_environment.h"

namespace host::terminal {

struct LiveTerminal {
  // As CursesTerminal's, which says why the terminal cannot be used.
  LiveTerminal(const TerminalEnvironment& environment, posix::EndRequests& ends, std::FILE* in, std::FILE* out)
      : bytes(::fileno(in), ::fileno(out)), flags(ends), curses(environment, ends, in, out, bytes.Output()) {}
  LiveTerminal(const LiveTerminal&) = delete;
  LiveTerminal& operator=(const LiveTerminal&) = delete;

  TerminalDevice Device() { return {curses, bytes, curses, curses, flags}; }

  TerminalDescriptors bytes;
  HandlerFlags flags;
  CursesTerminal curses;
};

}  // namespace host::terminal
