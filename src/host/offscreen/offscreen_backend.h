#pragma once
// The host of --show and --set: the program runs as on the screen, but
// nothing is shown, no key comes, and time is the PC's alone.

#include <stdexcept>
#include <vector>

#include "pc/backend.h"
#include "pc/clock.h"

namespace host::offscreen {

class OffscreenBackend : public pc::Backend {
 public:
  pc::Clock& GetClock() override { return clock_; }
  void Poll(std::vector<pc::Event>&) override {}
  // Nothing could ever end the wait.
  void Wait() override { throw std::logic_error("the program waited for a key without a screen"); }
  void Present(const pc::ScreenImage&) override {}

 private:
  pc::EmulatedClock clock_;
};

}  // namespace host::offscreen
