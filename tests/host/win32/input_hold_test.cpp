// The hold between the console's reads and the program's polls: what
// passes while the screen is too small, what waits, and the read cadence.

#include "host/win32/input_hold.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::win32::InputHold;
using pc::Event;
using pc::Key;
using Code = Key::Code;

const Event kF1 = Event::OfKey(Key::Of(Code::F1));
const Event kF3 = Event::OfKey(Key::Of(Code::F3));
const Event kOne = Event::OfKey(Key::Character('1'));
const Event kClick = Event::ClickAt(3, 11);

std::vector<Event> Released(InputHold& hold, bool too_small) {
  std::vector<Event> out;
  hold.Release(out, too_small);
  return out;
}

TEST(InputHold, WhileTooSmallOnlyF3PassesClicksAreDroppedAndTheRestWaitsInOrder) {
  InputHold hold;
  hold.Hold({kF1, kClick, kOne}, false);
  hold.Hold({kOne, kClick, kF3, kF1}, true);
  EXPECT_TRUE(hold.Releases(true));
  EXPECT_EQ(Released(hold, true), std::vector<Event>{kF3});
  EXPECT_FALSE(hold.Releases(true)) << "held keys wake no wait";
  EXPECT_TRUE(hold.Releases(false));
  // A click read while the screen showed is the program's; one on the notice is not.
  EXPECT_EQ(Released(hold, false), (std::vector<Event>{kF1, kClick, kOne, kOne, kF1}));
  EXPECT_FALSE(hold.Releases(false));
}

TEST(InputHold, AtMostTheCapIsHeldButF3IsNeverDropped) {
  InputHold hold;
  std::vector<Event> flood(InputHold::kMostHeldKeys + 10, kOne);
  hold.Hold(flood, true);
  hold.Hold({kF1, kF3}, true);
  EXPECT_EQ(Released(hold, true), std::vector<Event>{kF3});
  const std::vector<Event> rest = Released(hold, false);
  EXPECT_EQ(rest, std::vector<Event>(InputHold::kMostHeldKeys, kOne));
}

TEST(InputHold, ABusyLoopReadsAtMostOnceAMillisecondAndAWaitReadsAgainAtOnce) {
  constexpr pc::Nanos kStart = 5'000'000'000;
  InputHold hold;
  const struct {
    const char* what;
    bool waited;  // a wait came before this poll
    pc::Nanos at;
    bool due;
  } polls[] = {
      {"the first poll", false, kStart, true},
      {"a poll just after", false, kStart + 300, false},
      {"just short of the interval", false, kStart + InputHold::kPollInterval - 1, false},
      {"at the interval", false, kStart + InputHold::kPollInterval, true},
      {"after a wait", true, kStart + InputHold::kPollInterval + 10, true},
      {"just after that", false, kStart + InputHold::kPollInterval + 20, false},
  };
  for (const auto& poll : polls) {
    if (poll.waited) hold.Waited();
    EXPECT_EQ(hold.ReadDue(poll.at), poll.due) << poll.what;
  }
}

}  // namespace
