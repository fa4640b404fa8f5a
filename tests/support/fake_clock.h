#pragma once

#include "platform/clock.h"

namespace platform {

// Time moves only when the program polls a status bit or a test says so.
class FakeClock : public Clock {
 public:
  Nanos Now() override { return now_; }
  void PollPause(Nanos next_change) override {
    if (next_change > now_) now_ = next_change;
  }
  void Advance(Nanos by) { now_ += by; }

 private:
  Nanos now_ = 0;
};

}  // namespace platform
