// The pauses of a wait for a lock that another program holds, on a fake
// clock: both hosts wait by this rule.

#include "host/save/retry_pause.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "support/fake_clock.h"

namespace host::save {
namespace {

using namespace std::chrono_literals;
using testing_support::FakeRetryClock;

TEST(RetryPause, PausesDoubleFromHalfAMillisecondToAFortiethOfASecond) {
  FakeRetryClock clock;
  const Deadline deadline = clock.Now() + 5s;
  int tries = 0;
  EXPECT_FALSE(RetryUntil(clock, deadline, [&] { return ++tries, false; }));
  const std::vector<std::chrono::nanoseconds> first = {500us, 1ms, 2ms, 4ms, 8ms, 16ms, 25ms, 25ms};
  ASSERT_GT(clock.Pauses().size(), first.size());
  EXPECT_EQ(std::vector<std::chrono::nanoseconds>(clock.Pauses().begin(), clock.Pauses().begin() + 8), first);
  for (const auto pause : clock.Pauses()) EXPECT_LE(pause, 25ms);
  // The whole wait, no more: the last pause ends at the deadline, and the
  // lock is tried once more there.
  EXPECT_EQ(clock.Now(), deadline);
  EXPECT_EQ(tries, static_cast<int>(clock.Pauses().size()) + 1);
}

TEST(RetryPause, ALockLetGoIsTakenWithinTheLongestPause) {
  const struct {
    const char* what;
    std::chrono::nanoseconds let_go;  // after the wait began
  } cases[] = {
      {"free at once", 0ns},
      {"in the first pause", 200us},
      {"while the pauses grow", 10ms},
      {"a save's time later", 120ms},
      {"late in the wait", 4990ms},
      {"at the deadline itself", 5s},
  };
  for (const auto& c : cases) {
    FakeRetryClock clock;
    const Deadline start = clock.Now();
    EXPECT_TRUE(RetryUntil(clock, start + 5s, [&] { return clock.Now() - start >= c.let_go; })) << c.what;
    EXPECT_LE(clock.Now() - start - c.let_go, kLongestRetryPause) << c.what;
    EXPECT_EQ(clock.Pauses().empty(), c.let_go == 0ns) << c.what;
  }
}

TEST(RetryPause, ADeadlineAlreadyPastTriesOnceAndDoesNotPause) {
  FakeRetryClock clock;
  int tries = 0;
  EXPECT_FALSE(RetryUntil(clock, clock.Now() - 1s, [&] { return ++tries, false; }));
  EXPECT_EQ(tries, 1);
  EXPECT_TRUE(clock.Pauses().empty());
}

}  // namespace
}  // namespace host::save
