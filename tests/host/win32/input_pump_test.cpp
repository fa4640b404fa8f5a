// The console's input read into events, on a console in memory.

#include "host/win32/input_pump.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_console.h"

namespace {

using host::win32::InputPump;
using pc::Event;
using pc::Key;
using testing_support::FakeConsole;

TEST(InputPump, AFloodIsReadAFewHundredEventsAtATimeSoThatTheProgramRunsBetween) {
  FakeConsole console;
  InputPump pump(console, true);
  constexpr int kTyped = 700;
  for (int i = 0; i < kTyped; ++i) console.QueueKey('A', L'a');
  std::vector<Event> events;
  int reads = 0;
  while (console.Unread() != 0) {
    const std::size_t before = events.size();
    ASSERT_FALSE(pump.Read(events));
    ++reads;
    EXPECT_GT(events.size(), before) << "a read with input waiting takes some";
    EXPECT_LE(events.size() - before, 256u) << "and no more than a bound";
  }
  EXPECT_GE(reads, 3);
  EXPECT_EQ(events, std::vector<Event>(kTyped, Event::OfKey(Key::Character('a'))));
}

TEST(InputPump, AResizeIsToldApartAndFocusEventsAreTakenAwayUnseen) {
  FakeConsole console;
  InputPump pump(console, true);
  console.QueueKey('1', L'1');
  console.QueueFocus();
  console.Resize(90, 30, true);
  console.QueueKey('2', L'2');
  std::vector<Event> events;
  EXPECT_TRUE(pump.Read(events));
  EXPECT_EQ(events, (std::vector<Event>{Event::OfKey(Key::Character('1')), Event::OfKey(Key::Character('2'))}));
  EXPECT_EQ(console.Unread(), 0u);
  events.clear();
  EXPECT_FALSE(pump.Read(events)) << "told once";
  EXPECT_TRUE(events.empty());
}

}  // namespace
