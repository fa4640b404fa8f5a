#include <gtest/gtest.h>

#include "pc/clock.h"

namespace pc {
namespace {

// Real time set by the test.
class SteeredClock : public PacedClock {
 public:
  Nanos real = 0;

 protected:
  Nanos RealTime() override { return real; }
};

TEST(PacedClock, RealTimeLeadsByAtMostAMillisecond) {
  struct Step {
    const char* what;
    Nanos poll_to;  // 0: no poll
    Nanos real;
    Nanos now;
  };
  const Step steps[] = {
      {"a millisecond ahead is allowed", 0, 1'000'000, 0},
      {"more than that pulls emulated time up", 0, 1'000'001, 1'000'001},
      {"a poll jumps ahead of real time", 5'000'000, 2'000'000, 5'000'000},
      {"real time behind never moves it back", 0, 4'000'000, 5'000'000},
      {"real time just inside the lead", 0, 6'000'000, 5'000'000},
      {"real time past the lead", 0, 6'000'001, 6'000'001},
  };
  SteeredClock clock;
  for (const Step& s : steps) {
    if (s.poll_to != 0) clock.PollPause(s.poll_to);
    clock.real = s.real;
    EXPECT_EQ(clock.Now(), s.now) << s.what;
  }
}

}  // namespace
}  // namespace pc
