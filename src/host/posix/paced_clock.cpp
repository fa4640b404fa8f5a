#include "host/posix/paced_clock.h"

#include "host/posix/posix_features.h"

#include <time.h>

#include <cerrno>

namespace host::posix {

pc::Nanos RealNow() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<pc::Nanos>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void PacedClock::CatchUp() {
#if VCRAFT_HAVE_CLOCK_NANOSLEEP
  timespec until{};
  until.tv_sec = static_cast<time_t>(now_ / 1'000'000'000);
  until.tv_nsec = static_cast<long>(now_ % 1'000'000'000);
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
#else
  // Slept in steps against the monotonic clock: a signal or a short sleep
  // only means another step.
  for (;;) {
    const pc::Nanos left = now_ - RealNow();
    if (left <= 0) return;
    timespec step{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
    ::nanosleep(&step, nullptr);
  }
#endif
}

}  // namespace host::posix
