#include "host/posix/paced_clock.h"

#include <time.h>

#include <cerrno>

namespace host::posix {

pc::Nanos RealNow() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<pc::Nanos>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void PacedClock::CatchUp() {
  timespec until{};
  until.tv_sec = static_cast<time_t>(now_ / 1'000'000'000);
  until.tv_nsec = static_cast<long>(now_ % 1'000'000'000);
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace host::posix
