// Frames go no faster than the terminal reads them, told by its answers to
// the device-attributes request sent after each frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "host/terminal/fake_terminal.h"
#include "host/terminal/screen_of.h"
#include "host/terminal/terminal_backend.h"

namespace {

using host::terminal::TerminalBackend;
using testing_support::FakeTerminal;
using testing_support::ScreenOf;

constexpr std::string_view kAsk = "\x1b[c";
constexpr pc::Nanos kMs = 1'000'000;
const host::terminal::TerminalEnvironment kXterm{"xterm-256color", "", host::terminal::TerminalEnvironment::kEscapeWait};

class FrameFlowTest : public ::testing::Test {
 protected:
  FrameFlowTest() : backend(std::make_unique<TerminalBackend>(host::terminal::TerminalOptions{}, environment, terminal)) {
    // The modes, and the width probe's request, answered before the first frame.
    terminal.Answer();
    EXPECT_TRUE(backend->ReadyForFrame());
    terminal.Take();
    terminal.asked = 0;
  }
  static bool Asked(const std::string& bytes) { return bytes.find(kAsk) != std::string::npos; }

  FakeTerminal terminal;
  host::terminal::TerminalEnvironment environment = kXterm;
  std::unique_ptr<TerminalBackend> backend;
  std::vector<pc::Event> events;
};

TEST_F(FrameFlowTest, AFrameIsHeldWhileTheAnswerIsDueAndGoesOnceItComes) {
  backend->Present(ScreenOf().Text(1, 1, "first").Image());
  const std::string first = terminal.Take();
  EXPECT_NE(first.find("first"), std::string::npos);
  EXPECT_TRUE(first.ends_with(kAsk)) << "the request follows the frame";
  for (int i = 0; i < 3; ++i) {
    terminal.Advance(500 * kMs);
    EXPECT_FALSE(backend->ReadyForFrame()) << "no answer yet, after " << (i + 1) * 500 << " ms";
  }
  // A key typed meanwhile is kept for the program, ahead of the answer.
  terminal.Type("x");
  terminal.Answer();
  EXPECT_TRUE(backend->ReadyForFrame());
  backend->Poll(events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, pc::Event::Kind::Key);
  backend->Present(ScreenOf().Text(1, 1, "second").Image());
  EXPECT_TRUE(Asked(terminal.Take())) << "an answering terminal is asked after every frame";
  EXPECT_EQ(terminal.asked, 2);
}

TEST_F(FrameFlowTest, AFrameWaitsTwoSecondsAtMostAndASilentTerminalIsThenSentEveryScreen) {
  backend->Present(ScreenOf().Text(1, 1, "first").Image());
  terminal.Take();
  terminal.Advance(1999 * kMs);
  EXPECT_FALSE(backend->ReadyForFrame());
  // The wait wakes at the bound.
  backend->Wait();
  ASSERT_FALSE(terminal.waits.empty());
  EXPECT_EQ(terminal.waits.back(), 2);
  EXPECT_TRUE(backend->ReadyForFrame()) << "at 2 s the frame goes out";
  for (const char* text : {"second", "third", "fourth"}) {
    backend->Present(ScreenOf().Text(1, 1, text).Image());
    const std::string bytes = terminal.Take();
    EXPECT_NE(bytes.find(text), std::string::npos);
    EXPECT_FALSE(Asked(bytes)) << "a terminal that gives no answer is not asked again";
    EXPECT_TRUE(backend->ReadyForFrame());
  }
  // An answer after all: the terminal is asked again from the next frame on.
  terminal.Answer();
  backend->Poll(events);
  backend->Present(ScreenOf().Text(1, 1, "fifth").Image());
  EXPECT_TRUE(Asked(terminal.Take()));
  EXPECT_FALSE(backend->ReadyForFrame());
}

TEST_F(FrameFlowTest, WhatChangedWhileAFrameWasHeldGoesOutAsOneFrame) {
  backend->Present(ScreenOf().Text(1, 1, "one").Image());
  terminal.Take();
  // Meanwhile the program wrote row 2 and cleared it again, and changed row 1:
  // the frame that goes out is against what the terminal shows, so row 2
  // costs nothing.
  EXPECT_FALSE(backend->ReadyForFrame());
  EXPECT_FALSE(backend->ReadyForFrame());
  terminal.Answer();
  ASSERT_TRUE(backend->ReadyForFrame());
  backend->Present(ScreenOf().Text(1, 1, "three").Image());
  const std::string bytes = terminal.Take();
  EXPECT_NE(bytes.find("three"), std::string::npos);
  EXPECT_EQ(bytes.find("\x1b[2;"), std::string::npos) << "row 2 is untouched";
  EXPECT_EQ(terminal.asked, 2);
}

TEST_F(FrameFlowTest, AFrameThatChangesNothingAsksNothing) {
  const ScreenOf same = ScreenOf().Text(3, 3, "same");
  backend->Present(same.Image());
  terminal.Answer();
  ASSERT_TRUE(backend->ReadyForFrame());
  terminal.Take();
  backend->Present(same.Image());
  EXPECT_EQ(terminal.Take(), "");
  EXPECT_TRUE(backend->ReadyForFrame());
}

TEST_F(FrameFlowTest, AStopThatTookTheAnswerReleasesTheFrame) {
  backend->Present(ScreenOf().Text(1, 1, "first").Image());
  EXPECT_TRUE(terminal.awaiting);
  EXPECT_TRUE(terminal.stop_answers) << "a stop knows the terminal answers";
  EXPECT_FALSE(backend->ReadyForFrame());
  terminal.awaiting = false;  // as the stop's handler leaves it
  EXPECT_TRUE(backend->ReadyForFrame());
}

TEST_F(FrameFlowTest, TheEndDropsEverythingUpToTheLastAnswers) {
  backend->Present(ScreenOf().Text(1, 1, "first").Image());
  terminal.Take();
  // A release of a button, the answer still due to the frame, then the last.
  terminal.answers_by_itself = true;
  terminal.Type("\x1b[<0;5;5m");
  terminal.Answer();
  backend.reset();
  const std::string bytes = terminal.Take();
  const std::size_t off = bytes.find(terminal.protected_hand_back);
  ASSERT_NE(off, std::string::npos) << "the modes are undone";
  EXPECT_NE(bytes.find(kAsk, off), std::string::npos) << "and the terminal asked after that";
  EXPECT_TRUE(terminal.input.empty()) << "nothing is left to the shell";
  EXPECT_FALSE(terminal.awaiting);
  EXPECT_TRUE(terminal.closed);
}

TEST(FrameFlowPace, OverASlowLinkAFrameWaitsWhileTheProgramDrawsAndGoesOnceItWaits) {
  // A first screen of some 1,000 bytes, answered as a line of `rate` bytes a
  // second would carry it; then the program draws on.
  struct Case {
    const char* what;
    double rate;
    bool held;  // a frame of a screen still being drawn waits
  };
  const Case cases[] = {{"960 B/s", 960, true}, {"2,400 B/s", 2400, true}, {"3,840 B/s", 3840, false},
                        {"full speed", 1e7, false}};
  for (const Case& c : cases) {
    FakeTerminal terminal;
    TerminalBackend backend({}, kXterm, terminal);
    terminal.Answer();
    ASSERT_TRUE(backend.ReadyForFrame()) << c.what;
    ScreenOf screen(0x1F);
    for (int row = 1; row <= 10; ++row) screen.Text(row, 1, std::string(60, static_cast<char>('a' + row)), 0x1E);
    backend.Present(screen.Image());
    const std::size_t bytes = terminal.Take().size();
    ASSERT_GE(bytes, 600u) << c.what;
    terminal.Advance(static_cast<pc::Nanos>(static_cast<double>(bytes) * 1e9 / c.rate));
    terminal.Answer();
    // The next step of the drawing, while the program is still at it.
    EXPECT_EQ(backend.ReadyForFrame(), !c.held) << c.what;
    if (!c.held) continue;
    terminal.Advance(200 * kMs);
    EXPECT_FALSE(backend.ReadyForFrame()) << c.what << ": still drawing, 0.2 s on";
    // The program waits: the frame goes at once, and the wait does not block.
    backend.Wait();
    EXPECT_EQ(terminal.waits.back(), 0) << c.what;
    EXPECT_TRUE(backend.ReadyForFrame()) << c.what;
    backend.Present(ScreenOf(0x1F).Text(1, 1, "settled").Image());
    EXPECT_NE(terminal.Take().find("settled"), std::string::npos) << c.what;
    // A program that never waits has its frame sent at the bound all the same.
    terminal.Advance(5 * kMs);
    terminal.Answer();
    EXPECT_FALSE(backend.ReadyForFrame()) << c.what;
    terminal.Advance(250 * kMs);
    EXPECT_TRUE(backend.ReadyForFrame()) << c.what << ": at the bound";
  }
}

TEST(FrameFlowEnd, TheEndAwaitsTheAnswersDueEachForItsWholeBoundAndNoLonger) {
  // Answers `late` after each request, or never; the end comes `end_at`
  // after the start, with a frame's answer still due or none.
  struct Case {
    const char* what;
    std::optional<pc::Nanos> late;
    pc::Nanos end_at;
    bool frame_answer_due;
    pc::Nanos most;   // the end takes no longer than this
    bool nothing_left;
  };
  const Case cases[] = {
      {"answers 1 s late, none due", 1000 * kMs, 5000 * kMs, false, 1001 * kMs, true},
      {"answers 1 s late, a frame's due", 1000 * kMs, 5000 * kMs, true, 1001 * kMs, true},
      {"answers 1.9 s late, a frame's due", 1900 * kMs, 5000 * kMs, true, 1901 * kMs, true},
      {"answers 1 s late, the probe's due at 0.5 s", 1000 * kMs, 500 * kMs, false, 1001 * kMs, true},
      // Asked at the start, silent since: the probe's bound ends at 2 s.
      {"silent, the end at 0.5 s", std::nullopt, 500 * kMs, false, 1501 * kMs, true},
      {"silent, the end at 1.9 s", std::nullopt, 1900 * kMs, false, 101 * kMs, true},
      {"answers 2.5 s late: given up at the bound", 2500 * kMs, 5000 * kMs, false, 2001 * kMs, false},
  };
  for (const Case& c : cases) {
    FakeTerminal terminal;
    const pc::Nanos start = terminal.now;
    std::optional<TerminalBackend> backend;
    backend.emplace(host::terminal::TerminalOptions{}, kXterm, terminal);
    terminal.answers_by_itself = c.late.has_value();
    terminal.answer_delay = c.late.value_or(0);
    if (c.late) terminal.TypeLater(*c.late, "\x1b[2;2R\x1b[?62;c");  // the probe's, asked before
    std::vector<pc::Event> events;
    while (terminal.now - start < c.end_at) {
      terminal.Advance(std::min(100 * kMs, c.end_at - (terminal.now - start)));
      backend->Poll(events);
    }
    if (c.frame_answer_due) {
      ASSERT_TRUE(backend->ReadyForFrame()) << c.what;
      backend->Present(ScreenOf().Text(1, 1, "last").Image());
    }
    ASSERT_EQ(terminal.awaiting, c.frame_answer_due || c.end_at <= 2000 * kMs) << c.what;
    backend.reset();
    EXPECT_LE(terminal.now - (start + c.end_at), c.most) << c.what;
    const bool left = !terminal.input.empty() || !terminal.later.empty();
    EXPECT_EQ(!left, c.nothing_left) << c.what << ": left for the shell";
    EXPECT_TRUE(terminal.closed) << c.what;
  }
}

}  // namespace
