// What a user sees go wrong in the terminal when the program mishandles it:
// a terminal that never answers, one too small in one direction only, the
// monochrome adapter and blink, terminfo's padding and automatic margins,
// and two requests to end one after the other.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/launch.h"
#include "e2e/pty_terminal.h"
#include "support/test_machine.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kBinary = VCRAFT_BINARY;
constexpr const char* kConfig = "7,1,15,1,14,1\r\n";
constexpr const char* kTooSmall = "needs at least 80 x 25";

bool ChartComplete(const PtyTerminal& t) {
  return t.Row(12).find("15 High White") != std::string::npos && t.Row(13).find("╙") != std::string::npos &&
         t.Row(4).find("Colors") != std::string::npos && t.Row(22).find("Enter six color values") != std::string::npos;
}

// The preview's text, as every scheme shows it.
std::vector<std::string> PreviewText() {
  std::ifstream golden(std::string(VCRAFT_GOLDEN_DIR) + "/preview_7_1_15_1_14_1.txt");
  std::vector<std::string> rows;
  std::string line;
  while (rows.size() < 25 && std::getline(golden, line)) rows.push_back(line.substr(1, line.size() - 2));
  return rows;
}

// Where the preview puts its parts (1-based, inclusive columns).
bool InTitle(int row, int column) { return row == 3 && column >= 22 && column <= 60; }
bool InLabel(int row, int column) {
  if (row < 6 || row > 18 || row % 2 != 0) return false;
  return column >= 5 && column <= (row == 10 ? 21 : 20);
}
bool InStatus(int row, int column) { return row == 22 && column >= 3 && column <= 78; }

// Seconds of CPU the process has used, user and system.
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t after_name = all.rfind(')');
  if (after_name == std::string::npos) return -1;
  std::istringstream fields(all.substr(after_name + 2));
  std::string field;
  long long utime = 0, stime = 0;
  // state is field 3; utime and stime are 14 and 15.
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::stoll(field);
    if (n == 15) stime = std::stoll(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

TEST(TerminalFaults, ATerminalThatNeverAnswersIsWaitedForOnceAndThenSentEveryScreenAtOnce) {
  testing_support::TempFolder folder;
  folder.Write("VCRAFT.CFG", kConfig);
  PtyTerminal t;
  t.NeverAnswer();
  t.Start(kBinary, folder.Path());
  ASSERT_TRUE(t.WaitForText(kStatusEnd, 10s)) << t.Screen();
  // The first screen waited out the bound (2 s) for the answer to the width
  // probe; F1 then finds the terminal known to be silent, and the chart
  // stands with no further wait: a second one would be 4 s and more.
  const auto asked = Clock::now();
  t.Send("\x1bOP");
  EXPECT_TRUE(t.WaitUntil([&] { return ChartComplete(t); },
                          std::chrono::duration_cast<std::chrono::milliseconds>(asked + 3800ms - Clock::now())))
      << t.Screen();
  // From then on no screen waits: each comes well within the bound.
  const auto within = [&](const std::function<bool()>& shown, const std::string& what) {
    const auto start = Clock::now();
    EXPECT_TRUE(t.WaitUntil(shown, 10s)) << what << "\n" << t.Screen();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_LT(took, 1500ms) << what;
  };
  ASSERT_TRUE(t.WaitUntil([&] { return ChartComplete(t); }, 10s)) << t.Screen();
  std::string typed;
  for (char c : std::string("0,15,15,0,15,0")) {
    typed += c;
    t.Send(std::string(1, c));
    within([&] { return t.Row(22).find("(0-15) " + typed + " ") != std::string::npos; }, "the echo of " + typed);
  }
  t.Send("\r");
  within([&] { return t.Row(4).find("Colors") == std::string::npos; }, "the preview in the new colours");
  t.Send("\x1bOP");
  within([&] { return ChartComplete(t); }, "the chart again");
  t.Send("\x1bOR");  // held until the line ends
  t.Send("\r");
  const auto start = Clock::now();
  EXPECT_EQ(t.Wait(10s), 0);
  EXPECT_LT(Clock::now() - start, 1500ms) << "the end waited for an answer";
}

TEST(TerminalFaults, WhileTheTerminalIsTooSmallATypedKeyCostsNoCpu) {
  // A key waits in the terminal while the notice shows; so may the Esc of a
  // key begun just before, whose wait for the rest of the key runs out while
  // the notice shows. Neither may wake the program over and over.
  struct Case {
    std::string what;
    std::string before;  // typed while the preview shows
  };
  const Case cases[] = {{"a key typed", ""}, {"an Esc begun before", "\x1b"}};
  for (const Case& c : cases) {
    testing_support::TempFolder folder;
    PtyTerminal t;
    ASSERT_TRUE(Launch(t, folder, kConfig, {{"ESCDELAY", "300"}})) << c.what;
    t.Settle();
    if (!c.before.empty()) {
      t.Send(c.before);
      t.Settle(100ms, 100ms);
    }
    t.Resize(20, 60);
    ASSERT_TRUE(t.WaitForText(kTooSmall)) << c.what << "\n" << t.Screen();
    t.Send("1");
    t.Settle(300ms, 300ms);  // the Esc's wait has run out
    const double before = CpuSeconds(t.Pid());
    t.Settle(1000ms, 1000ms);
    const double used = CpuSeconds(t.Pid()) - before;
    EXPECT_GE(before, 0) << c.what;
    EXPECT_LT(used, 0.2) << c.what << ": seconds of CPU in one second";
    t.Resize(25, 80);
    ASSERT_TRUE(t.WaitForText(kStatusEnd)) << c.what << "\n" << t.Screen();
    t.Send("\x1bOR");
    EXPECT_TRUE(t.Wait(10s)) << c.what;
  }
}

TEST(TerminalFaults, ATerminalOnlyNarrowerOrOnlyShorterIsTooSmall) {
  struct Size {
    int rows, columns;
  };
  struct Case {
    Size start, small;
  };
  const Case cases[] = {{{30, 80}, {30, 79}}, {{25, 80}, {24, 80}}};
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.small.columns) + " x " + std::to_string(c.small.rows);
    // Made so while the program runs: the notice, then the screen again.
    {
      testing_support::TempFolder folder;
      PtyTerminal t(c.start.rows, c.start.columns);
      ASSERT_TRUE(Launch(t, folder, kConfig)) << what;
      t.Settle();
      t.Resize(c.small.rows, c.small.columns);
      EXPECT_TRUE(t.WaitForText(kTooSmall)) << what << "\n" << t.Screen();
      EXPECT_EQ(t.Screen().find("Vitacrafter"), std::string::npos) << what << "\n" << t.Screen();
      t.Resize(c.start.rows, c.start.columns);
      EXPECT_TRUE(t.WaitForText(kStatusEnd)) << what << "\n" << t.Screen();
      t.Send("\x1bOR");
      EXPECT_EQ(t.Wait(10s), 0) << what;
    }
    // So at the start: refused, nothing drawn.
    {
      testing_support::TempFolder folder;
      folder.Write("VCRAFT.CFG", kConfig);
      PtyTerminal t(c.small.rows, c.small.columns);
      t.Start(kBinary, folder.Path());
      EXPECT_EQ(t.Wait(10s), 2) << what;
      EXPECT_NE(t.Stderr().find("this terminal is " + what + "; vcraft-colors needs at least 80 x 25"),
                std::string::npos)
          << t.Stderr();
      EXPECT_EQ(t.BytesReceived(), 0u) << what;
    }
  }
}

TEST(TerminalFaults, ANarrowTerminalsNoticeKeepsEveryWordAndItsF3Hint) {
  testing_support::TempFolder folder;
  PtyTerminal t;
  ASSERT_TRUE(Launch(t, folder, kConfig));
  t.Settle();
  t.Resize(12, 30);
  const std::vector<std::string> notice = {"vcraft-colors needs at least", "80 x 25.", "Make the terminal larger to go",
                                           "on, or press F3 to quit."};
  const auto shows = [&](const std::vector<std::string>& lines) {
    for (std::size_t row = 0; row < lines.size(); ++row) {
      if (t.Row(static_cast<int>(row) + 1).rfind(lines[row], 0) != 0) return false;
    }
    return true;
  };
  EXPECT_TRUE(t.WaitUntil([&] { return shows(notice); })) << t.Screen();
  t.Resize(2, 30);
  EXPECT_TRUE(t.WaitUntil([&] { return shows({notice[2], notice[3]}); })) << t.Screen();
  t.Send("\x1bOR");
  EXPECT_EQ(t.Wait(10s), 0);
  EXPECT_EQ(NotHandedBack(t), "");
}

TEST(TerminalFaults, ABlinkingTitleBlinksInItsCellsAndNowhereElse) {
  testing_support::TempFolder folder;
  PtyTerminal t;
  ASSERT_TRUE(Launch(t, folder, "23,1,15,1,14,1\r\n")) << t.Screen();
  t.Settle();
  const auto expect_blink_in_title_only = [&](const std::string& what) {
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(t.At(row, column).blink, InTitle(row, column)) << what << " at " << row << "," << column;
      }
    }
  };
  expect_blink_in_title_only("the preview");
  t.Send("\x1bOP");
  ASSERT_TRUE(t.WaitUntil([&] { return ChartComplete(t); })) << t.Screen();
  t.Settle();
  expect_blink_in_title_only("the chart");
  t.Send("\x1bOR");
  t.Send("\r");
  EXPECT_EQ(t.Wait(10s), 0);
}

// The terminals without colours: the monochrome adapter, whose attribute
// stands for the colour pair.
TEST(TerminalFaults, TheMonochromeAdapterShowsEachPairAsThePcDid) {
  // Title 0 on 7: reverse. Values 1 on 0, the whole screen's blank: underlined
  // from the first cell of every run. Labels 0 on 0: nothing at all.
  const std::vector<std::string> text = PreviewText();
  ASSERT_EQ(text.size(), 25u);
  for (const char* term : {"xterm-mono", "vt100"}) {
    testing_support::TempFolder folder;
    PtyTerminal t;
    ASSERT_TRUE(Launch(t, folder, "0,7,1,0,0,0\r\n", {{"TERM", term}})) << term << "\n" << t.Screen() << t.Stderr();
    t.Settle();
    for (int row = 1; row <= 25; ++row) {
      std::string shown = text[row - 1];  // the label rows are ASCII: a byte a column
      for (int column = 1; column <= 80; ++column) {
        if (InLabel(row, column)) shown[column - 1] = ' ';
      }
      EXPECT_EQ(t.Row(row), shown) << term << " row " << row;
      for (int column = 1; column <= 80; ++column) {
        const std::string where = std::string(term) + " at " + std::to_string(row) + "," + std::to_string(column);
        const Cell cell = t.At(row, column);
        const bool label = InLabel(row, column), title = InTitle(row, column), status = InStatus(row, column);
        EXPECT_EQ(cell.reverse, title) << where;
        EXPECT_EQ(cell.underline, !title && !label && !status) << where;
        EXPECT_EQ(cell.bold, status) << where;
        EXPECT_FALSE(cell.blink) << where;
      }
    }
    t.Send("\x1bOR");
    EXPECT_EQ(t.Wait(10s), 0) << term;
  }
}

TEST(TerminalFaults, Vt100ShowsNoRemnantOfTerminfosPadding) {
  // vt100's control strings end in padding delays ($<2>, $<5>, $<50>): each
  // screen is exactly what a terminal without them shows, and what is left
  // on the terminal afterwards has no stray character of them.
  struct Stage {
    std::string what;
    std::string keys;
    std::function<bool(const PtyTerminal&)> shown;
  };
  const Stage stages[] = {
      {"the preview", "", [](const PtyTerminal& t) { return t.Screen().find(kStatusEnd) != std::string::npos; }},
      {"the chart", "\x1bOP", ChartComplete},
      {"a typed entry", "1,2,3,4,5,6",
       [](const PtyTerminal& t) { return t.Row(22).find("1,2,3,4,5,6") != std::string::npos; }},
      {"the new preview", "\r", [](const PtyTerminal& t) { return t.Row(4).find("Colors") == std::string::npos; }},
  };
  testing_support::TempFolder plain_folder, vt100_folder;
  PtyTerminal plain, vt100;
  plain_folder.Write("VCRAFT.CFG", kConfig);
  vt100_folder.Write("VCRAFT.CFG", kConfig);
  plain.Start(kBinary, plain_folder.Path(), {{"TERM", "xterm-mono"}});
  vt100.Start(kBinary, vt100_folder.Path(), {{"TERM", "vt100"}});
  for (const Stage& stage : stages) {
    for (PtyTerminal* t : {&plain, &vt100}) {
      for (char c : stage.keys) t->Send(std::string(1, c));
      ASSERT_TRUE(t->WaitUntil([&] { return stage.shown(*t); })) << stage.what << "\n" << t->Screen() << t->Stderr();
      t->Settle();
    }
    EXPECT_EQ(vt100.Screen(), plain.Screen()) << stage.what;
  }
  vt100.Send("\x1bOR");
  EXPECT_EQ(vt100.Wait(10s), 0);
  for (const char stray : {'$', '<', '>', '*', '/'}) {
    EXPECT_EQ(vt100.Screen().find(stray), std::string::npos) << "after the end: " << stray << "\n" << vt100.Screen();
  }
  plain.Send("\x1bOR");
  EXPECT_EQ(plain.Wait(10s), 0);
}

TEST(TerminalFaults, ATerminalWhoseLastCellScrollsNeverHasItWritten) {
  // ansi: automatic margins and no xenl, so that a character in the bottom
  // right cell scrolls the screen a line up; and no bce, so that the blue
  // blanks are written, not erased. The cell stays as the clear left it.
  testing_support::TempFolder folder;
  PtyTerminal t;
  ASSERT_TRUE(Launch(t, folder, kConfig, {{"TERM", "ansi"}})) << t.Screen() << t.Stderr();
  t.Settle();
  const auto expect_unscrolled = [&](const std::string& what) {
    EXPECT_NE(t.Row(3).find("Vitacrafter Personal Data"), std::string::npos) << what << "\n" << t.Screen();
    EXPECT_EQ(t.At(25, 79).background, 4) << what;  // blue, the PC's 1
    EXPECT_EQ(t.At(25, 80).background, -1) << what;
  };
  expect_unscrolled("the preview");
  // Drawn whole again after the terminal was too small.
  t.Resize(20, 60);
  ASSERT_TRUE(t.WaitForText(kTooSmall)) << t.Screen();
  t.Resize(25, 80);
  ASSERT_TRUE(t.WaitForText(kStatusEnd)) << t.Screen();
  t.Settle();
  expect_unscrolled("the screen drawn again");
  t.Send("\x1bOR");
  EXPECT_EQ(t.Wait(10s), 0);
}

// SIGINT, then SIGTERM: at once (both in the handler, or the second while
// the first is handled) or a moment later (while the program ends by the
// first at a check point, hands the terminal back or exits). In the preview,
// in an entry waiting for keys, and on a terminal that never answers, whose
// last answer is waited for as the program ends. One test a place, so that
// the places run side by side.
enum class Where { kPreview, kEntry, kSilentTerminal };
struct TwoRequestsCase {
  Where where;
  std::vector<int> delays_us;
};
const TwoRequestsCase kTwoRequestsCases[] = {
    {Where::kPreview, {0, 0, 50, 200, 1000, 3000, 10000, 30000}},
    {Where::kEntry, {0, 0, 50, 200, 1000, 3000, 10000, 30000}},
    {Where::kSilentTerminal, {0, 1000, 300000}},
};

class TwoRequestsToEnd : public ::testing::TestWithParam<TwoRequestsCase> {};

TEST_P(TwoRequestsToEnd, EndTheProgramByTheFirst) {
  const TwoRequestsCase& c = GetParam();
  for (const int us : c.delays_us) {
    const std::string what = std::string(c.where == Where::kPreview  ? "in the preview"
                                         : c.where == Where::kEntry ? "in an entry"
                                                                    : "on a terminal that never answers") +
                             ", SIGTERM " + std::to_string(us) + " us after SIGINT";
    testing_support::TempFolder folder;
    PtyTerminal t;
    if (c.where == Where::kSilentTerminal) t.NeverAnswer();
    ASSERT_TRUE(Launch(t, folder, kConfig)) << what;
    if (c.where == Where::kEntry) {
      t.Send("\x1bOP");
      ASSERT_TRUE(t.WaitForText("Enter six color values")) << what << "\n" << t.Screen();
      t.Send("1,2");
    }
    t.Settle();
    t.Signal(SIGINT);
    if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
    t.Signal(SIGTERM);
    ASSERT_TRUE(t.Wait(10s)) << what;
    EXPECT_EQ(t.EndingSignal(), SIGINT) << what << "; exit status " << *t.Wait() << "\n" << t.Stderr();
    EXPECT_EQ(NotHandedBack(t), "") << what;
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), kConfig) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(TerminalFaults, TwoRequestsToEnd, ::testing::ValuesIn(kTwoRequestsCases),
                         [](const ::testing::TestParamInfo<TwoRequestsCase>& place) {
                           switch (place.param.where) {
                             case Where::kPreview: return std::string("InThePreview");
                             case Where::kEntry: return std::string("InAnEntry");
                             case Where::kSilentTerminal: return std::string("OnATerminalThatNeverAnswers");
                           }
                           return std::string("Somewhere");
                         });

}  // namespace
}  // namespace e2e
