#pragma once

#include <cstdint>

namespace platform {

using Nanos = std::int64_t;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Nanos Now() = 0;
  // A poll of a status bit that cannot change before `next_change`. A real
  // clock lets time pass by itself; a fake one jumps there, so tests never spin.
  virtual void PollPause(Nanos next_change) = 0;
};

}  // namespace platform
