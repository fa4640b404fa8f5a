#pragma once
// Waiting for a lock another program holds. A lock cannot be waited for
// with a time limit on every system, so the wait is a series of tries:
// quick at first, as a save takes milliseconds, and never long apart, so
// that a lock let go is taken within a fortieth of a second.

#include <algorithm>
#include <chrono>

namespace host::save {

using Deadline = std::chrono::steady_clock::time_point;

// The time the tries are paced by: each host's monotonic clock, or a test's.
class RetryClock {
 public:
  virtual ~RetryClock() = default;
  virtual Deadline Now() = 0;
  virtual void Pause(std::chrono::nanoseconds length) = 0;
};

inline constexpr std::chrono::microseconds kFirstRetryPause{500};
inline constexpr std::chrono::microseconds kLongestRetryPause{25'000};

// The pause after `pause`: twice as long, up to the longest.
constexpr std::chrono::microseconds NextRetryPause(std::chrono::microseconds pause) {
  return std::min(pause * 2, kLongestRetryPause);
}

// Calls `attempt` until it gives true, pausing between the calls; false
// when `deadline` passed first. The last call comes at the deadline.
template <typename Attempt>
bool RetryUntil(RetryClock& clock, Deadline deadline, Attempt attempt) {
  auto pause = kFirstRetryPause;
  for (;;) {
    if (attempt()) return true;
    const auto now = clock.Now();
    if (now >= deadline) return false;
    clock.Pause(std::min<std::chrono::nanoseconds>(pause, deadline - now));
    pause = NextRetryPause(pause);
  }
}

}  // namespace host::save
