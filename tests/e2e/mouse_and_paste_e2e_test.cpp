// The real program with the mouse, with pastes, and stopped by Ctrl-Z, read
// back through the terminal emulator, which reports clicks and brackets
// pastes in the modes the program sets.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e/launch.h"
#include "e2e/pty_terminal.h"
#include "support/test_machine.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kBinary = VCRAFT_BINARY;
// Rewritten by F10 (CR LF), left as it is by F3.
constexpr const char* kConfig = "7.6,1,15,1,14,1\n";
constexpr const char* kSaved = "7.6,1,15,1,14,1\r\n";
constexpr const char* kPrompt = "(0-15) ";

// Started, and the first screen whole.
bool LaunchSettled(PtyTerminal& t, const testing_support::TempFolder& folder,
                   const std::map<std::string, std::string>& environment = {},
                   const std::vector<std::string>& arguments = {}) {
  if (!Launch(t, folder, kConfig, environment, arguments)) return false;
  t.Settle();
  return true;
}

// One thing the user does: a click, keys, or a wait for a text on the
// screen, or for the title's background to turn to a colour of the 256.
struct Step {
  int row = 0, column = 0;
  std::string keys;
  std::string shown;
  int title_background = -1;
};
Step ClickAt(int row, int column) { return {row, column, "", "", -1}; }
Step Keys(std::string keys) { return {0, 0, std::move(keys), "", -1}; }
Step Shows(std::string text) { return {0, 0, "", std::move(text), -1}; }
Step TitleTurns(int background) { return {0, 0, "", "", background}; }
constexpr int kGreen = 34;  // the PC's green, as the nearest of the 256

struct Session {
  const char* what;
  std::vector<Step> steps;
  std::optional<int> status;  // nothing: still running after the steps
  std::string file_after;
};

void ExpectRun(const Session& run, const std::vector<std::string>& arguments = {}) {
  testing_support::TempFolder folder;
  PtyTerminal t;
  ASSERT_TRUE(LaunchSettled(t, folder, {}, arguments)) << run.what << "\n" << t.Screen() << t.Stderr();
  for (const Step& step : run.steps) {
    if (step.row != 0) {
      t.Click(step.row, step.column);
      t.Settle(60ms);
    } else if (!step.keys.empty()) {
      t.Send(step.keys);
    } else if (step.title_background >= 0) {
      ASSERT_TRUE(t.WaitUntil([&] { return t.At(3, 30).background == step.title_background; }))
          << run.what << "\n" << t.Screen();
    } else {
      ASSERT_TRUE(t.WaitForText(step.shown)) << run.what << ": waiting for \"" << step.shown << "\"\n" << t.Screen();
    }
  }
  if (run.status) {
    EXPECT_EQ(t.Wait(), run.status) << run.what << "\n" << t.Screen();
  } else {
    t.Settle(300ms);
    EXPECT_FALSE(t.Wait(0ms)) << run.what << ": ended";
    // F3, and Enter for an entry that holds it until its line ends.
    t.Send("\x1bOR");
    t.Send("\r");
    EXPECT_EQ(t.Wait(), 0) << run.what;
  }
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), run.file_after) << run.what;
  EXPECT_EQ(NotHandedBack(t), "") << run.what;
}

// The status line, from column 3: "Tarvo Summer 1988   f1 Change Colors
// f3  Quit No Save    f10 Quit And Save", the names in columns 23-38,
// 42-57 and 62-78. The chart's lines stand in columns 17-43 of rows 5-12,
// their second entries from column 31.
TEST(Mouse, AClickOnAKeysNameOnTheStatusLineIsThatKey) {
  const Session runs[] = {
      {"F10's name, its first letter", {ClickAt(22, 62)}, 0, kSaved},
      {"F10's name, its last letter", {ClickAt(22, 78)}, 0, kSaved},
      {"F3's name", {ClickAt(22, 50)}, 0, kConfig},
      {"F1's name, then F10's in the entry, held until the line ends",
       {ClickAt(22, 38), Shows(kPrompt), Keys("\x1b[21~"), Keys("1,2,3,4,5,6"), Keys("\r")},
       0,
       "1,2,3,4,5,6\r\n"},
      {"what is no key's name",
       {ClickAt(22, 3), ClickAt(22, 22), ClickAt(22, 40), ClickAt(22, 59), ClickAt(22, 79), ClickAt(6, 30),
        ClickAt(3, 40), ClickAt(23, 1), ClickAt(25, 80)},
       std::nullopt,
       kConfig},
  };
  for (const Session& run : runs) ExpectRun(run);
}

TEST(Mouse, AClickOnAChartEntryTypesItsNumberAfterACommaWhereOneIsNeeded) {
  const Session runs[] = {
      {"4, 0, 15, 2, 14, 3 and Enter",
       {Keys("\x1bOP"), Shows(kPrompt),
        ClickAt(9, 17),   // "4  Red": its number
        ClickAt(5, 24),   // "0  Black": the last letter of the name
        ClickAt(12, 42),  // "15 High White": its last letter
        ClickAt(7, 18),   // "2  Green": the blank between number and name
        ClickAt(11, 31),  // "14 Yellow": its first digit
        ClickAt(8, 22),   // "3  Cyan"
        Shows("(0-15) 4,0,15,2,14,3"), Keys("\r"), Shows(kStatusEnd), Keys("\x1b[21~")},
       0,
       "4,0,15,2,14,3\r\n"},
      {"after typed text, a comma, a blank",
       {Keys("\x1bOP"), Shows(kPrompt), Keys("7"), ClickAt(6, 17), Keys(","), ClickAt(10, 32), Keys(" "),
        ClickAt(12, 17), Shows("(0-15) 7,1,13 7"), Keys("\r"), Shows(kStatusEnd), Keys("\x1b[21~")},
       0,
       "7,1,13,7,0,0\r\n"},
      {"no entry: the blanks after a name, the frame, the title, and the prompt's row where the key names were",
       {Keys("\x1bOP"), Shows(kPrompt), ClickAt(5, 25), ClickAt(5, 43), ClickAt(5, 16), ClickAt(4, 14),
        ClickAt(4, 20), ClickAt(13, 30), ClickAt(22, 30), ClickAt(22, 50), ClickAt(22, 70), Keys("9"),
        Shows("(0-15) 9"), Keys("\r"), Shows(kStatusEnd), Keys("\x1bOR")},
       0,
       kConfig},
  };
  for (const Session& run : runs) ExpectRun(run);
}

TEST(Mouse, TheTerminalReportsClicksOnlyWhereItCanAndNotWithNoMouse) {
  struct Case {
    const char* term;
    std::vector<std::string> arguments;
    bool reports;
  };
  const Case cases[] = {
      {"xterm-256color", {}, true},
      {"xterm-256color", {"--no-mouse"}, false},
      {"linux", {}, true},   // with gpm, in the X10 form
      {"vt100", {}, false},  // no mouse in its terminfo
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.term) + (c.arguments.empty() ? "" : " " + c.arguments[0]);
    testing_support::TempFolder folder;
    PtyTerminal t;
    ASSERT_TRUE(LaunchSettled(t, folder, {{"TERM", c.term}}, c.arguments)) << what << "\n" << t.Stderr();
    EXPECT_EQ(t.ModeSet(1000), c.reports) << what;
    EXPECT_EQ(t.ModeSet(1006), c.reports) << what;
    EXPECT_TRUE(t.ModeSet(2004)) << what;  // bracketed paste, everywhere
    // vt100's strings carry padding delays, which are waits, not text.
    EXPECT_EQ(t.Output().find("$<"), std::string::npos) << what;
    // The emulator sends a click only in the modes set: F10's name saves
    // where clicks are reported, and is text to select elsewhere.
    t.Click(22, 70);
    if (c.reports) {
      EXPECT_EQ(t.Wait(), 0) << what;
      EXPECT_EQ(folder.Read("VCRAFT.CFG"), kSaved) << what;
    } else {
      t.Settle(300ms);
      EXPECT_FALSE(t.Wait(0ms)) << what;
      t.Send("\x1bOR");
      EXPECT_EQ(t.Wait(), 0) << what;
      EXPECT_EQ(folder.Read("VCRAFT.CFG"), kConfig) << what;
    }
    EXPECT_EQ(NotHandedBack(t), "") << what;
  }
}

TEST(Mouse, AButtonReleasedAsTheProgramEndsIsReportedToItNotToTheShell) {
  // The release of the click that ended the program, or of any click,
  // reported just before the terminal took in the end of mouse reports.
  for (const bool by_click : {true, false}) {
    testing_support::TempFolder folder;
    PtyTerminal t;
    t.SendBeforeMouseOff("\x1b[<0;70;22m");
    ASSERT_TRUE(LaunchSettled(t, folder)) << t.Screen() << t.Stderr();
    if (by_click) {
      t.Click(22, 70);
    } else {
      t.Send("\x1bOR");
    }
    EXPECT_EQ(t.Wait(), 0) << by_click;
    EXPECT_EQ(t.TakeUnread(), "") << by_click;
    EXPECT_EQ(NotHandedBack(t), "") << by_click;
  }
}

TEST(Paste, APasteWithNoEndMarkEndsAtTheAnswerAskedForOnceItWentQuiet) {
  // The start mark typed, or the terminal cut off mid-paste: F1, F3, Enter
  // and clicks work once the terminal has answered the question asked when
  // the paste went quiet, and the terminal's answers to the frames drawn
  // meanwhile are never typed.
  testing_support::TempFolder folder;
  PtyTerminal t;
  ASSERT_TRUE(LaunchSettled(t, folder)) << t.Screen() << t.Stderr();
  t.Send("\x1b[200~");
  t.Settle(100ms);
  t.Send("\x1bOP");
  ASSERT_TRUE(t.WaitForText(kPrompt)) << t.Screen();
  t.Send("\x1b[200~1");
  ASSERT_TRUE(t.WaitForText(std::string(kPrompt) + "1")) << t.Screen();
  t.Settle(300ms);
  t.Send("2");
  ASSERT_TRUE(t.WaitForText(std::string(kPrompt) + "12")) << t.Screen();
  t.Settle(300ms);
  EXPECT_NE(t.Row(22).find(std::string(kPrompt) + "12  "), std::string::npos) << t.Row(22);
  t.Send("\x1b[200~");
  t.Settle(100ms);
  t.Send("\r");
  ASSERT_TRUE(t.WaitUntil([&] { return t.Row(4).find("Colors") == std::string::npos; })) << t.Screen();
  t.Send("\x1b[200~");
  t.Settle(100ms);
  t.Click(22, 50);  // F3's name
  EXPECT_EQ(t.Wait(), 0) << t.Screen();
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), kConfig);
  EXPECT_EQ(NotHandedBack(t), "");
}

TEST(Paste, APasteIsTypedTextInWhichNoSequenceIsAKey) {
  const std::string begin = "\x1b[200~", end = "\x1b[201~";
  const Session runs[] = {
      {"F1, F3 and F10 pasted into the entry",
       {Keys("\x1bOP"), Shows(kPrompt), Keys(begin + "1,2\x1b[21~,3\x1bOR\x1b[1;5P\x1b[13~" + end),
        Shows("(0-15) 1,2[21~,3OR[1;5P[13~")},
       std::nullopt,
       kConfig},
      {"a line with its line end enters it",
       {Keys("\x1bOP"), Shows(kPrompt), Keys(begin + "4,0,15,2,14,3\r\n" + end), Shows(kStatusEnd), Keys("\x1b[21~")},
       0,
       "4,0,15,2,14,3\r\n"},
      {"pasted while the preview shows, it waits for the entry",
       {Keys(begin + "1,2,3,4,5,6\r" + end), Keys("\x1bOP"), TitleTurns(kGreen), Keys("\x1b[21~")},
       0,
       "1,2,3,4,5,6\r\n"},
      {"F10 pasted while the preview shows presses nothing",
       {Keys(begin + "\x1b[21~\x1bOR" + end), Keys("\x1bOP"), Shows("(0-15) [21~OR")},
       std::nullopt,
       kConfig},
  };
  for (const Session& run : runs) ExpectRun(run);
}

TEST(Stop, CtrlZHandsTheTerminalBackAndTakesItAgainOnResuming) {
  // Under a shell of the test's own with job control. With curses drawing,
  // and with the program drawing direct colour itself.
  for (const char* colorterm : {"", "truecolor"}) {
    testing_support::TempFolder folder;
    folder.Write("VCRAFT.CFG", kConfig);
    PtyTerminal t;
    // A button released as the program stops is not for the shell.
    t.SendBeforeMouseOff("\x1b[<0;70;22m");
    UnderJobControl(t);
    std::map<std::string, std::string> environment;
    if (*colorterm != '\0') environment["COLORTERM"] = colorterm;
    t.Start(kBinary, folder.Path(), environment);
    ASSERT_TRUE(t.WaitForText(kStatusEnd)) << colorterm << t.Screen() << t.Stderr();
    t.Settle();
    const Cell title = t.At(3, 30);
    ASSERT_TRUE(t.ModeSet(1000)) << colorterm;
    t.Send("\x1a");  // Ctrl-Z: the terminal stops the foreground group
    ASSERT_TRUE(t.WaitUntil([&] { return NotHandedBack(t).empty(); })) << colorterm << ": " << NotHandedBack(t);
    EXPECT_EQ(t.TakeUnread(), "") << colorterm;
    ResumeFromStop(t);
    ASSERT_TRUE(t.WaitUntil([&] {
      return t.OnAlternateScreen() && t.ModeSet(1000) && t.ModeSet(2004) &&
             t.Row(22).find(kStatusEnd) != std::string::npos;
    })) << colorterm << "\n" << t.Screen();
    t.Settle();
    EXPECT_NE(t.Row(3).find("Vitacrafter Personal Data"), std::string::npos) << colorterm << "\n" << t.Screen();
    EXPECT_EQ(t.At(3, 30).background, title.background) << colorterm;
    EXPECT_EQ(t.At(3, 30).foreground, title.foreground) << colorterm;
    // The keys and the mouse work as before.
    t.Click(22, 70);
    EXPECT_EQ(t.Wait(), 0) << colorterm << "\n" << t.Screen();
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), kSaved) << colorterm;
    EXPECT_EQ(t.TakeUnread(), "") << colorterm;
    EXPECT_EQ(NotHandedBack(t), "") << colorterm;
  }
}

}  // namespace
}  // namespace e2e
