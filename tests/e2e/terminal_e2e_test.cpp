// The real program on a pseudo-terminal, read back through a terminal emulator.
// These prove the wiring; the headless tests prove the rules.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>

#include <map>
#include <string>
#include <vector>
#include <thread>

#include "e2e/launch.h"
#include "e2e/pty_terminal.h"
#include "support/test_machine.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kBinary = VCRAFT_BINARY;
constexpr const char* kStatus = "Tarvo Summer 1988   f1 Change Colors   f3  Quit No Save    f10 Quit And Save";
constexpr const char* kPromptStart = "   Enter six color values";

// The PC colours the tests meet, as an xterm-256color terminal is asked for
// them: the nearest entries of its 256-colour cube and grey ramp.
constexpr int kBlue = 19, kWhite = 248, kBrightWhite = 231, kYellow = 227, kBlack = 16;

struct E2eTest : ::testing::Test {
  testing_support::TempFolder folder;
  PtyTerminal terminal;

  void StartWith(const std::string& config = "7,1,15,1,14,1\r\n") {
    ASSERT_TRUE(Launch(terminal, folder, config)) << terminal.Screen();
    terminal.Settle();
  }
  void OpenChart() {
    terminal.Send("\x1bOP");
    ASSERT_TRUE(terminal.WaitForText(kPromptStart)) << terminal.Screen();
    terminal.Settle();
  }
  void Type(const std::string& text) {
    for (char c : text) terminal.Send(std::string(1, c));
  }
  void ExpectColours(int row, int first, int last, int fg, int bg) {
    for (int column = first; column <= last; ++column) {
      const Cell cell = terminal.At(row, column);
      EXPECT_EQ(cell.foreground, fg) << row << "," << column;
      EXPECT_EQ(cell.background, bg) << row << "," << column;
    }
  }
  void ExpectRestored() { EXPECT_EQ(NotHandedBack(terminal), ""); }
};

TEST_F(E2eTest, PreviewOfAKnownScheme) {
  StartWith();
  EXPECT_EQ(terminal.Row(3).substr(0, 21), std::string(21, ' '));
  EXPECT_NE(terminal.Row(3).find("█▓▒▒░░ Vitacrafter Personal Data ░░▒▒▓█"), std::string::npos);
  EXPECT_EQ(terminal.Row(6), "    Name          :    John Doe" + std::string(49, ' '));
  EXPECT_EQ(terminal.Row(22), "  " + std::string(kStatus) + "  ");
  ExpectColours(3, 22, 60, kWhite, kBlue);
  ExpectColours(6, 24, 43, kBrightWhite, kBlue);
  ExpectColours(6, 5, 20, kYellow, kBlue);
  ExpectColours(22, 3, 78, kBrightWhite, kBlack);
  ExpectColours(1, 1, 80, kBrightWhite, kBlue);  // the start-up clear

  // Standing idle, the program sends nothing.
  const std::size_t bytes = terminal.BytesReceived();
  terminal.Settle(600ms, 600ms);
  EXPECT_EQ(terminal.BytesReceived(), bytes);
}

TEST(Palette, ThePcsOwnColoursWhereTheTerminalHas256AndItsOwnOtherwise) {
  // The preview of 7,1,15,1,14,1: the title 7 on 1, the values 15 on 1, the
  // labels 14 on 1, as each terminal is asked for them.
  struct Case {
    const char* term;
    const char* colorterm;  // nullptr: not set
    std::vector<std::string> arguments;
    int white, blue, bright_white, yellow, black;
    bool bold;  // the bright foregrounds as bold on eight colours
  };
  constexpr int kDirect = 1000;  // the harness's RGB colours: 1000 + 0xRRGGBB
  const Case cases[] = {
      {"xterm-256color", nullptr, {}, 248, 19, 231, 227, 16, false},
      {"xterm-256color", nullptr, {"--terminal-palette"}, 7, 4, 15, 11, 0, false},
      // Direct RGB; xterm-direct2 rather than xterm-direct, whose empty
      // colour-space field the test's terminal emulator does not read.
      // Black as 0x000008: direct numbers below 8 are the terminal's ANSI colours.
      {"xterm-direct2", nullptr, {}, kDirect + 0xAAAAAA, kDirect + 0x0000AA, kDirect + 0xFFFFFF, kDirect + 0xFFFF55,
       kDirect + 0x000008, false},
      {"xterm", nullptr, {}, 7, 4, 7, 3, 0, true},
      // Announced by COLORTERM, in either form: the PC's RGB as SGR 38;2 and
      // 48;2, black as black.
      {"xterm-256color", "truecolor", {}, kDirect + 0xAAAAAA, kDirect + 0x0000AA, kDirect + 0xFFFFFF,
       kDirect + 0xFFFF55, kDirect + 0x000000, false},
      {"xterm-256color", "24bit", {}, kDirect + 0xAAAAAA, kDirect + 0x0000AA, kDirect + 0xFFFFFF, kDirect + 0xFFFF55,
       kDirect + 0x000000, false},
      {"xterm-256color", "yes", {}, 248, 19, 231, 227, 16, false},
      {"xterm-256color", "truecolor", {"--terminal-palette"}, 7, 4, 15, 11, 0, false},
      {"xterm", "truecolor", {}, 7, 4, 7, 3, 0, true},
      // tmux and screen pass direct colour on only where terminfo says so.
      {"tmux-256color", "truecolor", {}, 248, 19, 231, 227, 16, false},
      {"screen-256color", "truecolor", {}, 248, 19, 231, 227, 16, false},
  };
  std::string not_run;
  for (const Case& c : cases) {
    const std::string what = std::string(c.term) + (c.colorterm ? std::string(" COLORTERM=") + c.colorterm : "") +
                             (c.arguments.empty() ? "" : " " + c.arguments[0]);
    if (!TerminfoHas(c.term)) {
      not_run += " " + what;
      continue;
    }
    std::map<std::string, std::string> environment{{"TERM", c.term}};
    if (c.colorterm != nullptr) environment["COLORTERM"] = c.colorterm;
    testing_support::TempFolder folder;
    folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
    PtyTerminal t;
    t.Start(kBinary, folder.Path(), environment, c.arguments);
    ASSERT_TRUE(t.WaitForText("f10 Quit And Save")) << what << "\n" << t.Screen() << t.Stderr();
    t.Settle();
    EXPECT_EQ(t.At(3, 30).foreground, c.white) << what;
    EXPECT_EQ(t.At(3, 30).background, c.blue) << what;
    EXPECT_EQ(t.At(6, 30).foreground, c.bright_white) << what;
    EXPECT_EQ(t.At(6, 30).bold, c.bold) << what;
    EXPECT_EQ(t.At(6, 10).foreground, c.yellow) << what;
    EXPECT_EQ(t.At(6, 10).background, c.blue) << what;
    EXPECT_EQ(t.At(22, 10).background, c.black) << what;  // the status line
    t.Send("\x1bOR");
    EXPECT_EQ(t.Wait(), 0) << what;
  }
  if (!not_run.empty()) GTEST_SKIP() << "no terminfo entry (install ncurses-term) for:" << not_run;
}

TEST_F(E2eTest, ALargerTerminalShowsTheScreenAtTheTopLeft) {
  PtyTerminal big(30, 100);
  ASSERT_TRUE(Launch(big, folder, "7,1,15,1,14,1\r\n"));
  big.Settle();
  EXPECT_EQ(big.Row(22).substr(0, 80), "  " + std::string(kStatus) + "  ");
  EXPECT_EQ(big.Row(22).substr(80), std::string(20, ' '));
  EXPECT_EQ(big.Row(27), std::string(100, ' '));
  EXPECT_EQ(big.At(6, 24).background, kBlue);
  big.Send("\x1bOR");
  EXPECT_EQ(big.Wait(), 0);
}

TEST_F(E2eTest, WithoutUtf8TheFrameUsesTheLineDrawingSet) {
  ASSERT_TRUE(Launch(terminal, folder, "7,1,15,1,14,1\r\n", {{"LANG", "C"}}));
  terminal.Settle();
  // The title's block is a reverse blank; its three shades the checkerboard.
  EXPECT_EQ(terminal.At(3, 22).glyph, U' ');
  EXPECT_TRUE(terminal.At(3, 22).reverse);
  for (int column = 23; column <= 27; ++column) EXPECT_EQ(terminal.At(3, column).glyph, U'▒') << column;
  EXPECT_FALSE(terminal.At(3, 23).reverse);
  OpenChart();
  EXPECT_NE(terminal.Row(4).find("┌─Colors──"), std::string::npos) << terminal.Screen();
  EXPECT_NE(terminal.Row(6).find("│      1  Blue"), std::string::npos) << terminal.Screen();
  terminal.Send("\x1bOR");  // held until the line ends
  terminal.Send("\r");
  EXPECT_EQ(terminal.Wait(), 0);
}

TEST_F(E2eTest, AMonochromeTerminalShowsTheMonochromeAdaptersAttributes) {
  // Title 0 on 7: reverse; values 1 on 0: underlined; labels 15 on 0: intense.
  ASSERT_TRUE(Launch(terminal, folder, "0,7,1,0,15,0\r\n", {{"TERM", "xterm-mono"}}));
  terminal.Settle();
  EXPECT_TRUE(terminal.At(3, 30).reverse);
  EXPECT_TRUE(terminal.At(6, 24).underline);
  EXPECT_FALSE(terminal.At(6, 24).reverse);
  EXPECT_TRUE(terminal.At(6, 5).bold);
  EXPECT_FALSE(terminal.At(6, 5).underline);
  terminal.Send("\x1b[21~");
  EXPECT_EQ(terminal.Wait(), 0);
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "0,7,1,0,15,0\r\n");
}

TEST_F(E2eTest, ChartWindowThenATypedEntryAndTheNewColours) {
  StartWith();
  OpenChart();
  EXPECT_EQ(terminal.Row(4).substr(0, 9), std::string(9, ' '));
  EXPECT_NE(terminal.Row(4).find("╓─Colors────"), std::string::npos) << terminal.Screen();
  EXPECT_NE(terminal.Row(4).find("─╖"), std::string::npos);
  EXPECT_NE(terminal.Row(12).find("║      7  White      15 High White     ║"), std::string::npos);
  EXPECT_NE(terminal.Row(13).find("╙──"), std::string::npos);
  ExpectColours(5, 8, 9, kBlack, kBlack);  // the shadow
  Type("0,15,15,0,15,0");
  EXPECT_TRUE(terminal.WaitForText("(0-15) 0,15,15,0,15,0"));
  terminal.Send("\r");
  ASSERT_TRUE(terminal.WaitUntil([&] { return terminal.At(3, 22).background == kWhite; })) << terminal.Screen();
  terminal.Settle();
  EXPECT_EQ(terminal.Row(4).find("Colors"), std::string::npos) << terminal.Screen();
  ExpectColours(3, 22, 60, kBlack, kWhite);
  ExpectColours(6, 24, 43, kBrightWhite, kBlack);
}

TEST_F(E2eTest, TheCursorShowsOnlyInTheEntryWhereTheNextCharacterGoes) {
  StartWith();
  EXPECT_FALSE(terminal.CursorVisible()) << "a cursor over the preview";
  OpenChart();
  EXPECT_TRUE(terminal.CursorVisible());
  EXPECT_EQ(terminal.CursorRow(), 22);
  EXPECT_EQ(terminal.CursorColumn(), 55);  // just after the prompt
  Type("7,1");
  ASSERT_TRUE(terminal.WaitForText("(0-15) 7,1")) << terminal.Screen();
  terminal.Settle();
  EXPECT_EQ(terminal.CursorRow(), 22);
  EXPECT_EQ(terminal.CursorColumn(), 58);
  terminal.Send("\x7f");
  ASSERT_TRUE(terminal.WaitUntil([&] { return terminal.CursorColumn() == 57; })) << terminal.CursorColumn();
  EXPECT_TRUE(terminal.CursorVisible());
  terminal.Send("\r");
  ASSERT_TRUE(terminal.WaitUntil([&] { return terminal.Row(4).find("Colors") == std::string::npos; }))
      << terminal.Screen();
  terminal.Settle();
  EXPECT_FALSE(terminal.CursorVisible()) << "a cursor over the preview after the entry";
}

// Where the PC's cursor stands, and whether it shows, once the program has
// taken `keys` (F1 as '\x01', F3 as '\x03', F10 as '\x0a', Backspace as
// '\x7f') on the tests' machine.
PtyTerminal::CursorPlace PcCursor(const std::optional<std::string>& config, const std::string& keys) {
  testing_support::ProgramRun run(config);
  for (const char key : keys) {
    using Code = pc::Key::Code;
    switch (key) {
      case '\x01': run.backend.KeyWhenWaiting(pc::Key::Of(Code::F1)); break;
      case '\x03': run.backend.KeyWhenWaiting(pc::Key::Of(Code::F3)); break;
      case '\x0a': run.backend.KeyWhenWaiting(pc::Key::Of(Code::F10)); break;
      case '\x7f': run.backend.KeyWhenWaiting(pc::Key::Of(Code::Backspace)); break;
      default: run.backend.TypeWhenWaiting(std::string(1, key));
    }
  }
  run.Run();
  return {run.machine.CursorRow(), run.machine.CursorColumn(), run.machine.CursorVisible()};
}

std::string Where(const PtyTerminal::CursorPlace& place) {
  return std::to_string(place.row) + "," + std::to_string(place.column) + (place.visible ? " shown" : " hidden");
}

TEST_F(E2eTest, TheCursorStandsWhereThePcKeepsItShownOrHiddenAfterEachStep) {
  // Braille displays and screen readers follow the terminal's cursor even
  // where it is hidden: over the preview it stood where the last write ended.
  struct Step {
    const char* what;
    std::string sent;  // to the terminal, a key at a time
    std::string keys;  // the same for the tests' machine
    std::function<bool(const PtyTerminal&)> shown;
  };
  const auto row_has = [](int row, std::string text) {
    return [row, text](const PtyTerminal& t) { return t.Row(row).find(text) != std::string::npos; };
  };
  const Step steps[] = {
      {"the preview", "", "", row_has(22, kStatusEnd)},
      {"F1's entry", "\x1bOP", "\x01", row_has(22, "(0-15)")},
      {"typing", "7,1", "7,1", row_has(22, "(0-15) 7,1")},
      {"Backspace", "\x7f", "\x7f", [](const PtyTerminal& t) { return t.Row(22).find("(0-15) 7,1") == std::string::npos; }},
      {"Enter", "1,15,1,14,1\r", "1,15,1,14,1\r", row_has(22, kStatusEnd)},
  };
  StartWith();
  std::string keys;
  for (const Step& step : steps) {
    for (const char c : step.sent) terminal.Send(std::string(1, c));
    ASSERT_TRUE(terminal.WaitUntil([&] { return step.shown(terminal); })) << step.what << "\n" << terminal.Screen();
    terminal.Settle();
    keys += step.keys;
    EXPECT_EQ(Where(terminal.Cursor()), Where(PcCursor("7,1,15,1,14,1\r\n", keys))) << step.what;
  }
}

TEST(Cursor, TheLastScreenLeavesTheCursorWhereThePcKeepsIt) {
  // F3's and F10's cleared screens, and the error reports, as the terminal
  // shows them before it is handed back.
  struct Case {
    const char* what;
    std::optional<std::string> config;
    std::string sent, keys;
  };
  const Case cases[] = {
      {"F3", "7,1,15,1,14,1\r\n", "\x1bOR", "\x03"},
      {"F10", "7,1,15,1,14,1\r\n", "\x1b[21~", "\x0a"},
      {"F3 in the entry", "7,1,15,1,14,1\r\n", "\x1bOP\x1bOR4,0,15,2,14,3\r", "\x01\x03" "4,0,15,2,14,3\r"},
      {"the error report of no file", std::nullopt, "", ""},
      {"the error report of a short file", "7,1\r\n", "", ""},
  };
  for (const Case& c : cases) {
    testing_support::TempFolder folder;
    if (c.config) folder.Write("VCRAFT.CFG", *c.config);
    PtyTerminal t;
    t.Start(kBinary, folder.Path());
    if (!c.sent.empty()) {
      ASSERT_TRUE(t.WaitForText(e2e::kStatusEnd)) << c.what << "\n" << t.Screen();
      t.Settle();
      for (std::size_t at = 0; at < c.sent.size();) {
        // A key's sequence whole, a typed character alone.
        const std::size_t length = c.sent[at] == '\x1b' ? (c.sent[at + 2] == '2' ? 5 : 3) : 1;
        t.Send(c.sent.substr(at, length));
        at += length;
        t.Settle(50ms);
      }
    }
    ASSERT_TRUE(t.Wait(10s).has_value()) << c.what;
    ASSERT_TRUE(t.CursorAtMouseOff().has_value()) << c.what;
    EXPECT_EQ(Where(*t.CursorAtMouseOff()), Where(PcCursor(c.config, c.keys))) << c.what;
  }
}

TEST(Cursor, InTheEntryTheCursorIsThePcsBlinkingUnderlineInBrightWhiteWhereTheTerminalTakesIt) {
  // xterm draws a block cursor of the colour of the text under it black on
  // black: the entry's cursor was invisible there. An underline shows.
  struct Case {
    const char* term;
    bool shaped;
  };
  const Case cases[] = {
      {"xterm-256color", true},
      {"xterm", true},
      {"tmux-256color", true},  // passed on to the outer terminal
      {"linux", false},         // a hardware underline, and CSI 3 SP q would print its q
  };
  for (const Case& c : cases) {
    testing_support::TempFolder folder;
    PtyTerminal t;
    ASSERT_TRUE(Launch(t, folder, "7,1,15,1,14,1\r\n", {{"TERM", c.term}})) << c.term << t.Stderr();
    t.Send("\x1bOP");
    ASSERT_TRUE(t.WaitForText("(0-15) ")) << c.term << "\n" << t.Screen();
    t.Settle();
    EXPECT_TRUE(t.CursorVisible()) << c.term;
    EXPECT_EQ(t.CursorBlinkingUnderline(), c.shaped) << c.term;
    if (c.shaped) {
      EXPECT_NE(t.Output().find("\x1b]12;rgb:ff/ff/ff"), std::string::npos) << c.term;
    } else {
      EXPECT_EQ(t.Output().find(" q"), std::string::npos) << c.term;
    }
    t.Send("\r");
    ASSERT_TRUE(t.WaitForText(kStatus)) << c.term << "\n" << t.Screen();
    t.Send("\x1bOR");
    EXPECT_EQ(t.Wait(), 0) << c.term;
    EXPECT_EQ(NotHandedBack(t), "") << c.term;
  }
}

TEST_F(E2eTest, TheChartGrowsOutOfItsCentreAtThePcsPace) {
  // Pressed soon after the preview stands, when the display's clock has been
  // idle for a moment. Each growth step's top-left corner, as the terminal
  // showed them; the whole growth takes about 130 ms on the PC.
  StartWith();
  const std::pair<int, int> corners[] = {{7, 22}, {6, 18}, {5, 14}, {4, 10}};
  std::vector<int> steps;
  terminal.WatchOutput([&] {
    int largest = -1;
    for (int i = 0; i < 4; ++i) {
      if (terminal.At(corners[i].first, corners[i].second).glyph == U'\u2553') largest = i;
    }
    if (largest >= 0 && (steps.empty() || steps.back() != largest)) steps.push_back(largest);
  });
  const auto pressed = std::chrono::steady_clock::now();
  terminal.Send("\x1bOP");
  ASSERT_TRUE(terminal.WaitForText(kPromptStart, 10s)) << terminal.Screen();
  const auto took = std::chrono::steady_clock::now() - pressed;
  terminal.WatchOutput({});
  EXPECT_GE(steps.size(), 3u) << "growth steps seen";
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end())) << "growing, never shrinking";
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back(), 3);
  EXPECT_GE(took, 60ms) << "the growth was not paced";
}

TEST_F(E2eTest, KeysTypedBeforeTheProgramRunsStartTheNextEntry) {
  terminal.TypeAhead("3");
  StartWith();
  OpenChart();
  EXPECT_TRUE(terminal.WaitForText("(0-15) 3")) << terminal.Screen();
}

TEST_F(E2eTest, EscdelayLetsASlowLinkSplitAKey) {
  // F1 arrives in two pieces 120 ms apart; ESCDELAY=400 waits for the rest.
  ASSERT_TRUE(Launch(terminal, folder, "7,1,15,1,14,1\r\n", {{"ESCDELAY", "400"}})) << terminal.Screen();
  terminal.Settle();
  terminal.Send("\x1b");
  std::this_thread::sleep_for(120ms);
  terminal.Send("OP");
  EXPECT_TRUE(terminal.WaitForText(kPromptStart)) << terminal.Screen();
}

TEST_F(E2eTest, F3LeavesTheFileAndF10SavesIt) {
  struct Case {
    std::string key;
    std::string file_after;
  };
  const Case cases[] = {{"\x1bOR", "7.6,1,15,1,14,1\n"}, {"\x1b[21~", "7.6,1,15,1,14,1\r\n"}};
  for (const Case& c : cases) {
    testing_support::TempFolder here;
    PtyTerminal t;
    ASSERT_TRUE(Launch(t, here, "7.6,1,15,1,14,1\n"));
    t.Settle();
    t.Send(c.key);
    EXPECT_EQ(t.Wait(), 0);
    EXPECT_EQ(here.Read("VCRAFT.CFG"), c.file_after);
    EXPECT_EQ(NotHandedBack(t), "");
  }
}

TEST_F(E2eTest, F10OfAHardPairSaysSoOnStderrAndNothingOnTheScreen) {
  testing_support::TempFolder here;
  PtyTerminal t;
  ASSERT_TRUE(Launch(t, here, "7,1,15,1,9,1\r\n"));
  t.Settle();
  t.Send("\x1b[21~");
  EXPECT_EQ(t.Wait(), 0);
  EXPECT_EQ(here.Read("VCRAFT.CFG"), "7,1,15,1,9,1\r\n");
  EXPECT_EQ(t.Stderr(), "vcraft-colors: the label pair 9 on 1 has a contrast of 2.6:1 and is hard to read\n");
  EXPECT_EQ(t.Output().find("contrast"), std::string::npos);
  EXPECT_EQ(NotHandedBack(t), "");
}

TEST_F(E2eTest, MissingFileIsError53OnStderrWithItsExitStatus) {
  terminal.Start(kBinary, folder.Path());
  EXPECT_EQ(terminal.Wait(), 53);
  const std::string err = terminal.Stderr();
  EXPECT_NE(err.find("Error 53  at pgm-ctr: 4010"), std::string::npos) << err;
  EXPECT_NE(err.find("VCRAFT.CFG was not found in the folder"), std::string::npos) << err;
  ExpectRestored();
}

TEST_F(E2eTest, ModifiedFunctionKeysAreTrapped) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;  // sent one after the other; "" waits for the prompt
    std::string file_after;
  };
  const Case cases[] = {
      // Shift-F1 opens the entry; Ctrl-F10 is held until the line ends, then saves it.
      {"Shift-F1, Ctrl-F10", {"\x1b[1;2P", "", "\x1b[21;5~", "1", ",", "2", ",3,4,5,6", "\r"}, "1,2,3,4,5,6\r\n"},
      {"Alt-F3, not a cursor report", {"\x1b[1;3R"}, "7,1,15,1,14,1\r\n"},
  };
  for (const Case& c : cases) {
    testing_support::TempFolder here;
    PtyTerminal t;
    ASSERT_TRUE(Launch(t, here, "7,1,15,1,14,1\r\n")) << c.what;
    for (const std::string& key : c.keys) {
      if (key.empty()) {
        ASSERT_TRUE(t.WaitForText(kPromptStart)) << c.what;
      } else {
        t.Send(key);
      }
    }
    EXPECT_EQ(t.Wait(), 0) << c.what;
    EXPECT_EQ(here.Read("VCRAFT.CFG"), c.file_after) << c.what;
  }
}

TEST_F(E2eTest, F3InTheFormsOfCommonTerminalsEndsTheProgram) {
  const char* forms[] = {
      "\x1bOR",     "\x1b[1;2R", "\x1b[1;5R", "\x1b[1;8R", "\x1b[13~",     "\x1b[13;2~",
      "\x1b[[C",    "\x1b[25~",  "\x1b[13^",  "\x1b[25$",  "\x1b[25@", "\x1b\x1b[13~",
  };
  for (const char* form : forms) {
    testing_support::TempFolder here;
    PtyTerminal t;
    ASSERT_TRUE(Launch(t, here, "7,1,15,1,14,1\r\n"));
    t.Send(form);
    EXPECT_EQ(t.Wait(), 0) << "ESC" << (form + 1);
  }
}

TEST_F(E2eTest, EscBackspaceAndLeftEditTheLine) {
  StartWith();
  OpenChart();
  Type("9,9");
  ASSERT_TRUE(terminal.WaitForText("(0-15) 9,9")) << terminal.Screen();
  // A lone Esc erases the line by itself, once the terminal has been quiet
  // for a moment: no further key is needed to make it act.
  terminal.Send("\x1b");
  ASSERT_TRUE(terminal.WaitUntil([&] { return terminal.Row(22).find("(0-15) 9") == std::string::npos; }))
      << terminal.Screen();
  EXPECT_EQ(terminal.CursorColumn(), 55);
  Type("7,1,16");
  terminal.Send("\x7f");
  Type("5,1,14,3");
  terminal.Send("\x1b[D");
  Type("1");
  terminal.Send("\r");
  terminal.Settle();
  terminal.Send("\x1b[21~");
  EXPECT_EQ(terminal.Wait(), 0);
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
}

TEST_F(E2eTest, ShrinkingBelow80x25ShowsANoticeAndGrowingBackRepaints) {
  StartWith();
  terminal.Resize(20, 60);
  ASSERT_TRUE(terminal.WaitForText("needs at least 80 x 25")) << terminal.Screen();
  terminal.Resize(25, 80);
  ASSERT_TRUE(terminal.WaitForText("f10 Quit And Save")) << terminal.Screen();
  terminal.Settle();
  EXPECT_NE(terminal.Row(3).find("Vitacrafter Personal Data"), std::string::npos);
  ExpectColours(6, 24, 43, kBrightWhite, kBlue);
  terminal.Send("\x1bOR");
  EXPECT_EQ(terminal.Wait(), 0);
}

TEST_F(E2eTest, TheEntrysCursorShowsAgainAfterTheTerminalWasTooSmall) {
  StartWith();
  OpenChart();
  Type("12");
  ASSERT_TRUE(terminal.WaitForText("(0-15) 12")) << terminal.Screen();
  terminal.Settle();
  for (const auto& [rows, columns] : {std::pair{24, 80}, std::pair{25, 79}}) {
    terminal.Resize(rows, columns);
    ASSERT_TRUE(terminal.WaitForText("needs at least 80 x 25")) << terminal.Screen();
    terminal.Settle();
    terminal.Resize(25, 80);
    ASSERT_TRUE(terminal.WaitForText("(0-15) 12")) << terminal.Screen();
    terminal.Settle();
    EXPECT_TRUE(terminal.CursorVisible()) << rows << " x " << columns;
    EXPECT_EQ(terminal.CursorRow(), 22);
    EXPECT_EQ(terminal.CursorColumn(), 57);
  }
  terminal.Send("\r");
  ASSERT_TRUE(terminal.WaitForText("f10 Quit And Save")) << terminal.Screen();
  terminal.Send("\x1bOR");
  EXPECT_EQ(terminal.Wait(), 0);
  ExpectRestored();
}

TEST_F(E2eTest, AMegabyteOfPastedTextNeitherGrowsTheProgramNorDeafensIt) {
  StartWith();
  const long before = terminal.PeakKilobytes();
  ASSERT_TRUE(terminal.Paste(std::string(1 << 20, 'a')));
  terminal.Settle();
  // The keyboard buffer holds a bounded number of keys; the rest is dropped.
  // The sanitizers keep freed memory in quarantine, so their bound is looser,
  // still far below the megabyte pasted.
#if defined(__SANITIZE_ADDRESS__)
  constexpr long kGrowthBound = 900;
#else
  constexpr long kGrowthBound = 512;
#endif
  EXPECT_LT(terminal.PeakKilobytes() - before, kGrowthBound);
  terminal.Send("\x1bOR");
  EXPECT_EQ(terminal.Wait(10s), 0);
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
}

TEST_F(E2eTest, ATerminalTooSmallIsAClearRefusal) {
  PtyTerminal small(24, 80);
  folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
  small.Start(kBinary, folder.Path());
  EXPECT_EQ(small.Wait(), 2);
  EXPECT_NE(small.Stderr().find("this terminal is 80 x 24; vcraft-colors needs at least 80 x 25"),
            std::string::npos)
      << small.Stderr();
  EXPECT_EQ(small.BytesReceived(), 0u);  // nothing drawn
}

TEST_F(E2eTest, AnythingButATerminalOnBothSidesIsRefusedBeforeAnythingIsDrawn) {
  // Standard input or output taken from or sent to a file, the other side
  // still the terminal. The input holds F10, which must not be acted on.
  struct Case {
    const char* what;
    bool input_from_file, output_to_file;
  };
  const Case cases[] = {
      {"input from a file", true, false},
      {"output to a file", false, true},
      {"both", true, true},
  };
  for (const Case& c : cases) {
    testing_support::TempFolder here;
    here.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
    here.Write("keys", "\x1b[21~");
    here.Write("screen", "");
    const std::string keys = here.Path() + "/keys", screen = here.Path() + "/screen";
    PtyTerminal t;
    t.BeforeExec([&] {
      const auto take = [](const std::string& path, int flags, int as) {
        const int fd = ::open(path.c_str(), flags);
        ::dup2(fd, as);
        ::close(fd);
      };
      if (c.input_from_file) take(keys, O_RDONLY, 0);
      if (c.output_to_file) take(screen, O_WRONLY, 1);
    });
    t.Start(kBinary, here.Path());
    EXPECT_EQ(t.Wait(), 2) << c.what;
    EXPECT_NE(t.Stderr().find("must be a terminal"), std::string::npos) << c.what << ": " << t.Stderr();
    EXPECT_EQ(t.BytesReceived(), 0u) << c.what;  // nothing drawn
    EXPECT_EQ(here.Read("screen"), "") << c.what;
    EXPECT_EQ(here.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n") << c.what;
    EXPECT_TRUE(SameModes(t.Modes(), t.ModesBefore())) << c.what;
  }
}

TEST_F(E2eTest, AFatalSignalStillRestoresTheTerminal) {
  StartWith();
  terminal.Signal(SIGSEGV);
  EXPECT_EQ(terminal.Wait(), 128 + SIGSEGV);
  ExpectRestored();
}

TEST_F(E2eTest, SigtermEndsLikeF3AndRestoresTheTerminal) {
  StartWith();
  OpenChart();
  Type("0,0");
  terminal.Signal(SIGTERM);
  EXPECT_EQ(terminal.Wait(), 128 + SIGTERM);
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
  ExpectRestored();
}

}  // namespace
}  // namespace e2e
