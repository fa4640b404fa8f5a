// Frames go no faster than the terminal reads them, told by its answers to
// the device-attributes request sent after each frame.
#include <gtest/gtest.h>

#include "host/terminal/fake_terminal.h"
#include "host/terminal/screen_of.h"
#include "host/terminal/terminal_backend.h"

namespace {

using host::terminal::TerminalBackend;
using testing_support::FakeTerminal;
using testing_support::ScreenOf;

constexpr std::string_view kAsk = "\x1b[c";
constexpr pc::Nanos kMs = 1'000'000;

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
  host::terminal::TerminalEnvironment environment{"xterm-256color", "", host::terminal::TerminalEnvironment::kEscapeWait};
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

}  // namespace
