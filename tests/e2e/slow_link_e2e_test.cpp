// The program over a slow line: a pseudo-terminal whose reader takes the
// output at a modem's pace, beside one that takes it as fast as it comes.

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "e2e/pty_terminal.h"
#include "support/test_machine.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

bool PreviewComplete(const PtyTerminal& t) {
  return t.Row(22).find("f10 Quit And Save") != std::string::npos &&
         t.Row(18).find("555-555-0199") != std::string::npos && t.Row(3).find("Vitacrafter") != std::string::npos;
}

bool ChartComplete(const PtyTerminal& t) {
  return t.Row(12).find("15 High White") != std::string::npos && t.Row(13).find("╙") != std::string::npos &&
         t.Row(4).find("Colors") != std::string::npos && t.Row(22).find("Enter six color values") != std::string::npos;
}

struct Screen {
  std::vector<Cell> cells;
  int cursor_row = 0, cursor_column = 0;
  friend bool operator==(const Screen&, const Screen&) = default;
};

Screen Take(const PtyTerminal& t) {
  Screen s;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) s.cells.push_back(t.At(row, column));
  }
  s.cursor_row = t.CursorRow();
  s.cursor_column = t.CursorColumn();
  return s;
}

// Every screen a user stops at, and what F1 cost in bytes.
struct Session {
  std::vector<Screen> screens;
  std::size_t chart_bytes = 0;
};

// Start, F1, six values typed, Enter, F3; `rate` 0 takes the output at once.
Session RunSession(int rate, bool answers = true) {
  testing_support::TempFolder folder;
  folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
  PtyTerminal t;
  t.DrainAt(rate);
  if (!answers) t.NeverAnswer();
  t.Start(VCRAFT_BINARY, folder.Path());
  Session run;
  const auto stand = [&](const std::function<bool()>& done, const char* what) {
    EXPECT_TRUE(t.WaitUntil(done, 60s)) << what << " at " << rate << " B/s\n" << t.Screen();
    // A terminal that never answers may hold the first frames back until the
    // answer's wait runs out: quiet for longer than that, the screen is the
    // last one. From then on it is sent every frame at once, as one that
    // answers is.
    t.Settle(answers || !run.screens.empty() ? 500ms : 2500ms, 60s);
    run.screens.push_back(Take(t));
  };
  stand([&] { return PreviewComplete(t); }, "the preview");
  const std::size_t before_chart = t.BytesReceived();
  t.Send("\x1bOP");
  stand([&] { return ChartComplete(t); }, "the chart");
  run.chart_bytes = t.BytesReceived() - before_chart;
  for (char c : std::string("0,15,15,0,15,0")) t.Send(std::string(1, c));
  stand([&] { return t.Row(22).find("(0-15) 0,15,15,0,15,0") != std::string::npos; }, "the typed values");
  t.Send("\r");
  stand([&] { return t.Row(4).find("Colors") == std::string::npos; }, "the preview in the new colours");
  t.Send("\x1bOR");
  EXPECT_EQ(t.Wait(20s), 0);
  // The last answer was taken by the program, not left for the shell.
  int unread = -1;
  EXPECT_EQ(::ioctl(t.SlaveFd(), FIONREAD, &unread), 0);
  EXPECT_EQ(unread, 0);
  return run;
}

TEST(SlowLink, FramesTheTerminalCannotTakeYetAreMergedIntoTheNext) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers slow the program so much that which frames merge differs from run to run";
#endif
  const Session fast = RunSession(0);
  const Session slow = RunSession(960);
  ASSERT_EQ(slow.screens.size(), fast.screens.size());
  for (std::size_t i = 0; i < fast.screens.size(); ++i) EXPECT_TRUE(slow.screens[i] == fast.screens[i]) << "screen " << i;
  // Sent whole, every frame of the growth costs as much as at full speed.
  EXPECT_LT(slow.chart_bytes, fast.chart_bytes - fast.chart_bytes / 10)
      << slow.chart_bytes << " bytes over the slow line, " << fast.chart_bytes << " at full speed";
}

TEST(SlowLink, ATerminalThatNeverAnswersIsSentEveryScreen) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers slow the program so much that which frames merge differs from run to run";
#endif
  const Session fast = RunSession(0);
  const Session silent = RunSession(0, false);
  ASSERT_EQ(silent.screens.size(), fast.screens.size());
  for (std::size_t i = 0; i < fast.screens.size(); ++i) {
    EXPECT_TRUE(silent.screens[i] == fast.screens[i]) << "screen " << i;
  }
}

}  // namespace
}  // namespace e2e
