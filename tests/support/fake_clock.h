#pragma once

#include <chrono>
#include <vector>

#include "host/save/retry_pause.h"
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

// The time of lock waits: it moves only by the pauses, each kept.
class FakeRetryClock : public host::save::RetryClock {
 public:
  host::save::Deadline Now() override { return now_; }
  void Pause(std::chrono::nanoseconds length) override {
    pauses_.push_back(length);
    now_ += length;
  }
  const std::vector<std::chrono::nanoseconds>& Pauses() const { return pauses_; }

 private:
  host::save::Deadline now_{std::chrono::hours(1)};
  std::vector<std::chrono::nanoseconds> pauses_;
};

}  // namespace testing_support
