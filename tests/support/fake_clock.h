#pragma once

#include "pc/clock.h"

namespace testing_support {

// Time moves only when the program polls a status bit or a test says so.
class FakeClock : public pc::EmulatedClock {
 public:
  void Advance(pc::Nanos by) { now_ += by; }
  // How often the display step waited for real time to catch up.
  void CatchUp() override { ++catch_ups_; }
  int CatchUps() const { return catch_ups_; }

 private:
  int catch_ups_ = 0;
};

}  // namespace testing_support
