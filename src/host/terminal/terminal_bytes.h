#pragma once
// The terminal's bytes in and out, and the clocks its waits go by.

#include <cstddef>
#include <string_view>

#include "host/cells/terminal_output.h"
#include "pc/clock.h"

namespace host::terminal {

// What a look at the terminal's input found.
struct InputState {
  bool failed = false;   // the look itself failed, not for a signal
  bool readable = false;
  bool hung_up = false;  // the terminal has gone or failed
  bool invalid = false;  // the descriptor is not open
};

class TerminalBytes {
 public:
  TerminalBytes() = default;
  TerminalBytes(const TerminalBytes&) = delete;
  TerminalBytes& operator=(const TerminalBytes&) = delete;
  virtual ~TerminalBytes() = default;

  // The way of the frames to the terminal, by Write. A device says there
  // whatever it writes past it (curses showing the cursor or drawing the
  // notice), so that the frame writer knows of it with no caller telling.
  cells::TerminalOutput& Output() { return output_; }

  // Up to `size` bytes read: how many, 0 where the terminal has gone, -1
  // where a signal came first.
  virtual long Read(char* buffer, std::size_t size) = 0;
  // All of `bytes` written; false where the terminal has gone.
  virtual bool Write(std::string_view bytes) = 0;
  // The input within `timeout_ms` (0: now). Without `keys`, a hangup alone.
  virtual InputState LookAtInput(int timeout_ms, bool keys) = 0;
  // Sleeps until a signal is noted, keys come (with `keys`), the terminal
  // hangs up or `timeout_ms` has passed (-1: no bound).
  virtual void Wait(bool keys, int timeout_ms) = 0;
  // The monotonic clock, and a coarse one that is cheaper to read.
  virtual pc::Nanos Now() = 0;
  virtual pc::Nanos CoarseNow() = 0;

 private:
  cells::TerminalOutput output_{[this](std::string_view bytes) { Write(bytes); }};
};

}  // namespace host::terminal
