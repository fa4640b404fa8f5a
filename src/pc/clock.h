#pragma once

#include <cstdint>

namespace pc {

using Nanos = std::int64_t;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Nanos Now() = 0;
  // A poll of a status bit that cannot change before `next_change`. A real
  // clock lets time pass by itself; an emulated one jumps there, so that
  // nothing spins.
  virtual void PollPause(Nanos next_change) = 0;
  // Blocks until real time has reached the clock's time, where the clock
  // keeps pace with it; one of the PC's time alone has nothing to wait for.
  virtual void CatchUp() {}
};

// The PC's time, kept by the program itself: it moves only when a poll of a
// status bit jumps to the bit's next change.
class EmulatedClock : public Clock {
 public:
  Nanos Now() override { return now_; }
  void PollPause(Nanos next_change) override {
    if (next_change > now_) now_ = next_change;
  }

 protected:
  Nanos now_ = 0;
};

// The PC's time kept at real time's pace, which each host reads in its own
// way: polls jump ahead as on the emulated clock, and the host's CatchUp
// waits for real time. Emulated time never falls more than a millisecond
// behind real time, so that a run of work with no polls still moves it.
class PacedClock : public EmulatedClock {
 public:
  Nanos Now() override {
    constexpr Nanos kMostBehind = 1'000'000;
    const Nanos real = RealTime();
    if (real - now_ > kMostBehind) now_ = real;
    return now_;
  }

 protected:
  virtual Nanos RealTime() = 0;
};

}  // namespace pc
