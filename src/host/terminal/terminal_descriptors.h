#pragma once
// The terminal's bytes through its descriptors, waits that the handlers'
// wake-up pipe ends, and the monotonic clocks.

#include "host/terminal/terminal_bytes.h"

namespace host::terminal {

class TerminalDescriptors : public TerminalBytes {
 public:
  // Reads `in_fd` and writes `out_fd`, which stay open as long as it does.
  TerminalDescriptors(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}

  long Read(char* buffer, std::size_t size) override;
  bool Write(std::string_view bytes) override;
  InputState LookAtInput(int timeout_ms, bool keys) override;
  void Wait(bool keys, int timeout_ms) override;
  pc::Nanos Now() override;
  pc::Nanos CoarseNow() override;

 private:
  int in_fd_;
  int out_fd_;
};

}  // namespace host::terminal
