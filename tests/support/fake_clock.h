#pragma once

#include "pc/clock.h"

namespace testing_support {

// Time moves only when the program polls a status bit or a test says so.
class FakeClock : public pc::EmulatedClock {
 public:
  void Advance(pc::Nanos by) { now_ += by; }
};

}  // namespace testing_support
