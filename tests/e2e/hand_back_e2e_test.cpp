// The terminal as it is handed back, and the input over a link that delivers
// in bursts, on a pseudo-terminal.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "e2e/launch.h"

namespace {

using e2e::Launch;
using e2e::PtyTerminal;
using namespace std::chrono_literals;

constexpr const char* kConfig = "7,1,15,1,14,1\r\n";
constexpr const char* kPrompt = "(0-15) ";

std::size_t Count(const std::string& bytes, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = bytes.find(part); at != std::string::npos; at = bytes.find(part, at + 1)) ++count;
  return count;
}

// A terminfo entry in `folder` for xterm without an alternate screen, as GNU
// screen with `altscreen off` is: its name, or empty where tic fails.
std::string NoAlternateScreenEntry(const testing_support::TempFolder& folder) {
  folder.Write("noalt.src", "xterm-noalt|xterm with no alternate screen,\n\tsmcup@, rmcup@, use=xterm-256color,\n");
  const std::string command = "tic -x -o '" + folder.Path() + "/terminfo' '" + folder.Path() + "/noalt.src' 2>/dev/null";
  return std::system(command.c_str()) == 0 ? "xterm-noalt" : "";
}

TEST(HandBack, TheUsersCursorShapeAndColoursComeBackOnceOnEveryWayOut) {
  enum class End { F3, F10, Term, Quit };
  struct Case {
    const char* what;
    End end;
    int style;          // the user's own cursor shape (DECSCUSR)
    bool alternate;     // the terminal has an alternate screen
    bool answers;       // the terminal answers the program's questions
    int status;
  };
  const Case cases[] = {
      {"F3, a steady block", End::F3, 2, true, true, 0},
      {"F10, a steady underline", End::F10, 4, true, true, 0},
      {"SIGTERM, a steady bar", End::Term, 6, true, true, 128 + SIGTERM},
      {"SIGQUIT, a blinking block", End::Quit, 1, true, true, 128 + SIGQUIT},
      {"F3, no alternate screen", End::F3, 2, false, true, 0},
      {"F10, no alternate screen", End::F10, 5, false, true, 0},
      {"SIGQUIT, no alternate screen", End::Quit, 3, false, true, 128 + SIGQUIT},
      // Asked nothing, terminfo's Se (a steady block) is all there is to give.
      {"F3, a terminal that answers nothing", End::F3, 2, true, false, 0},
  };
  for (const Case& c : cases) {
    testing_support::TempFolder folder;
    PtyTerminal t;
    t.SetCursorStyle(c.style);
    std::map<std::string, std::string> environment;
    if (!c.alternate) {
      t.NoAlternateScreen();
      environment["TERM"] = NoAlternateScreenEntry(folder);
      ASSERT_NE(environment["TERM"], "") << "tic could not make the entry";
      environment["TERMINFO"] = folder.Path() + "/terminfo";
    }
    if (!c.answers) t.NeverAnswer();
    ASSERT_TRUE(Launch(t, folder, kConfig, environment)) << c.what << "\n" << t.Screen() << t.Stderr();
    t.Settle();
    switch (c.end) {
      case End::F3:
        t.Send("\x1bOR");
        break;
      case End::F10:
        t.Send("\x1b[21~");
        break;
      case End::Term:
        t.Signal(SIGTERM);
        break;
      case End::Quit:
        t.Signal(SIGQUIT);
        break;
    }
    EXPECT_EQ(t.Wait(), c.status) << c.what;
    EXPECT_EQ(NotHandedBack(t), "") << c.what;
    // Once: curses's part and the program's, not both twice.
    const std::string& out = t.Output();
    EXPECT_EQ(Count(out, "\x1b[?2004l"), 1u) << c.what << ": bracketed paste turned off";
    if (c.alternate) {
      EXPECT_EQ(Count(out, "\x1b[?1049l"), 1u) << c.what << ": the alternate screen left";
    }
    // Where the program drew on the user's own screen, it is left clear in
    // the terminal's own colours.
    if (!c.alternate) {
      int coloured = 0;
      for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
          const e2e::Cell cell = t.At(row, column);
          if (cell.background != -1 || cell.foreground != -1 || cell.glyph != U' ') ++coloured;
        }
      }
      EXPECT_EQ(coloured, 0) << c.what << "\n" << t.Screen();
    }
  }
}

TEST(HandBack, APasteThatPausesOnTheLineIsTextToItsEndMark) {
  // The terminal sent the whole paste at once; the link delivers its rest,
  // with F1's, F3's and F10's bytes, after a pause, and the terminal's
  // answers to what the program asked meanwhile only after that.
  for (const auto pause : {30ms, 300ms, 1500ms}) {
    const std::string what = std::to_string(pause.count()) + " ms";
    testing_support::TempFolder folder;
    PtyTerminal t;
    ASSERT_TRUE(Launch(t, folder, kConfig)) << t.Screen() << t.Stderr();
    t.Send("\x1bOP");
    ASSERT_TRUE(t.WaitForText(kPrompt)) << t.Screen();
    t.Settle();
    t.HoldAnswers();
    t.Send("\x1b[200~1,");
    t.Settle(pause, pause);
    t.Send("2\x1bOP\x1bOR\x1b[21~\x1b[201~");
    t.ReleaseAnswers();
    EXPECT_TRUE(t.WaitForText(std::string(kPrompt) + "1,2OPOR[21~")) << what << "\n" << t.Screen();
    // After it, keys are keys: F3 ends the program once Enter ends the line,
    // nothing saved (a pasted F10 would have saved at that Enter).
    t.Send("\x1bOR");
    t.Send("\r");
    EXPECT_EQ(t.Wait(), 0) << what;
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), kConfig) << what;
    EXPECT_EQ(NotHandedBack(t), "") << what;
  }
}

TEST(HandBack, AnAnswerSplitAfterItsEscByAPauseIsNeitherEscNorTyped) {
  testing_support::TempFolder folder;
  PtyTerminal t;
  ASSERT_TRUE(Launch(t, folder, kConfig)) << t.Screen() << t.Stderr();
  t.Send("\x1bOP");
  ASSERT_TRUE(t.WaitForText(kPrompt)) << t.Screen();
  t.Settle();
  // The echo's frame asks; its answer comes as ESC, a pause well over
  // ESCDELAY, then the rest. Taken as Esc it would erase the line, and its
  // rest would be typed.
  t.HoldAnswers();
  t.Send("1");
  t.Send(",");
  t.Send("2");
  t.Settle(100ms);
  t.ReleaseAnswerBytes(1);
  t.Settle(300ms, 300ms);
  t.ReleaseAnswers();
  t.Settle();
  EXPECT_NE(t.Row(22).find(std::string(kPrompt) + "1,2  "), std::string::npos) << t.Screen();
  // The frames go on at once after it.
  t.Send(",");
  t.Send("3");
  EXPECT_TRUE(t.WaitForText(std::string(kPrompt) + "1,2,3", 1000ms)) << t.Screen();
  t.Signal(SIGTERM);
  EXPECT_EQ(t.Wait(), 128 + SIGTERM);
  EXPECT_EQ(NotHandedBack(t), "");
}

}  // namespace
