// A terminal too small to show the screen shows a notice instead, takes no
// keys meanwhile, and the screen again once it fits.
#include "host/terminal/too_small_notice.h"

#include <gtest/gtest.h>

#include "host/terminal/fake_terminal.h"
#include "host/terminal/screen_of.h"
#include "host/terminal/terminal_backend.h"

namespace {

using testing_support::FakeTerminal;
using testing_support::ScreenOf;

TEST(TooSmallNotice, IsShownInsteadOfTheScreenUntilTheTerminalFitsAgain) {
  FakeTerminal terminal;
  host::terminal::TerminalBackend backend({}, {"xterm-256color", "", host::terminal::TerminalEnvironment::kEscapeWait},
                                          terminal);
  const ScreenOf screen = ScreenOf(0x1F).Text(5, 10, "entry").Cursor(5, 12);
  backend.Present(screen.Image());
  terminal.Answer();
  std::vector<pc::Event> events;
  backend.Poll(events);
  ASSERT_TRUE(terminal.cursor_visible);
  terminal.Take();

  terminal.Resize(24, 80);
  backend.Poll(events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, pc::Event::Kind::Resize);
  EXPECT_EQ(terminal.notice,
            (std::vector<std::string>{"vcraft-colors needs at least 80 x 25.", "Make the terminal larger to go on."}));
  EXPECT_FALSE(terminal.cursor_visible);
  EXPECT_EQ(terminal.Take(), "\x1b(B\x1b[m") << "normal attributes for curses, and nothing of the screen";

  // Frames meanwhile draw nothing and ask nothing; keys wait in the terminal.
  backend.Present(ScreenOf(0x1F).Text(5, 10, "other").Cursor(5, 12).Image());
  EXPECT_EQ(terminal.Take(), "");
  EXPECT_EQ(terminal.notices, 1) << "drawn once";
  terminal.Type("k");
  terminal.Advance(5'000'000);
  events.clear();
  backend.Poll(events);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(terminal.input.size(), 1u);

  terminal.Resize(25, 80);
  backend.Poll(events);
  const std::string bytes = terminal.Take();
  // The cursor shown again takes the PC's shape again, and the whole screen
  // is drawn anew from a cleared one.
  EXPECT_EQ(bytes.rfind("\x1b[3 q", 0), 0u) << testing::PrintToString(bytes);
  EXPECT_NE(bytes.find("\x1b[H\x1b[2J"), std::string::npos) << testing::PrintToString(bytes);
  EXPECT_NE(bytes.find("other"), std::string::npos);
  EXPECT_TRUE(bytes.ends_with("\x1b[5;12H")) << "the cursor back in its place";
  EXPECT_TRUE(terminal.cursor_visible);
  EXPECT_EQ(terminal.end, pc::EndReason::None);
}

TEST(TooSmallNotice, AHangupStillEndsTheProgramWhileItIsShown) {
  FakeTerminal terminal;
  terminal.rows = 20;
  host::terminal::TerminalBackend backend({}, {"xterm", "", host::terminal::TerminalEnvironment::kEscapeWait}, terminal);
  backend.Present(ScreenOf().Image());
  EXPECT_EQ(terminal.notices, 1);
  EXPECT_EQ(terminal.asked, 1) << "the notice asks for no answer: the one asked is the width probe's";
  terminal.hung_up = true;
  std::vector<pc::Event> events;
  backend.Poll(events);
  backend.Poll(events);
  EXPECT_EQ(terminal.end, pc::EndReason::TerminalClosed);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, pc::Event::Kind::End);
}

}  // namespace
