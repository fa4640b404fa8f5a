// The colour policy, chosen once from terminfo, COLORTERM and the command
// line, and the colours a cell is then sent in.
#include "host/terminal/colour_policy.h"

#include <gtest/gtest.h>

#include "host/terminal/fake_terminal.h"
#include "host/terminal/screen_of.h"
#include "host/terminal/terminal_backend.h"

namespace {

using host::cells::Colour;
using host::terminal::ColourPolicy;
using host::terminal::TerminalEnvironment;
using host::terminal::TerminfoColours;
using Kind = ColourPolicy::Kind;

struct Choice {
  const char* what;
  TerminfoColours terminfo;
  const char* term;
  const char* colorterm;
  bool palette;
  Kind kind;
  int colours;
};

TEST(ColourPolicy, IsChosenFromTerminfoTheEnvironmentAndTheCommandLine) {
  constexpr int kDirect = 0x1000000;
  const Choice choices[] = {
      {"no colours", {0, false, false}, "xterm", "", false, Kind::kNone, 0},
      {"eight", {8, false, false}, "xterm", "", false, Kind::kOwn, 8},
      {"sixteen", {16, false, false}, "xterm-16color", "", false, Kind::kOwn, 16},
      {"256", {256, false, false}, "xterm-256color", "", false, Kind::kNearest256, 16},
      {"256, its own palette asked", {256, false, false}, "xterm-256color", "", true, Kind::kOwn, 16},
      {"direct by terminfo", {kDirect, true, true}, "xterm-direct", "", false, Kind::kTerminfoDirect, 16},
      {"direct by terminfo, its own palette asked", {kDirect, true, true}, "xterm-direct", "", true, Kind::kOwn, 16},
      {"RGB without the count", {256, true, true}, "xterm-256color", "", false, Kind::kNearest256, 16},
      {"COLORTERM truecolor", {256, false, false}, "xterm-256color", "truecolor", false, Kind::kSgrDirect, 16},
      {"COLORTERM 24bit", {256, false, false}, "xterm-256color", "24bit", false, Kind::kSgrDirect, 16},
      {"COLORTERM something else", {256, false, false}, "xterm-256color", "yes", false, Kind::kNearest256, 16},
      {"COLORTERM, its own palette asked", {256, false, false}, "xterm-256color", "truecolor", true, Kind::kOwn, 16},
      {"COLORTERM on 16 colours", {16, false, false}, "xterm-16color", "truecolor", false, Kind::kOwn, 16},
      {"COLORTERM under tmux, not told", {256, false, false}, "tmux-256color", "truecolor", false, Kind::kNearest256, 16},
      {"COLORTERM under screen, not told", {256, false, false}, "screen-256color", "truecolor", false, Kind::kNearest256, 16},
      {"COLORTERM under tmux, told by Tc or RGB", {256, false, true}, "tmux-256color", "truecolor", false, Kind::kSgrDirect, 16},
  };
  for (const Choice& c : choices) {
    const TerminalEnvironment environment{c.term, c.colorterm, TerminalEnvironment::kEscapeWait};
    const ColourPolicy policy = ColourPolicy::Choose(c.terminfo, environment, c.palette);
    EXPECT_EQ(policy.kind(), c.kind) << c.what;
    EXPECT_EQ(policy.Colours(), c.colours) << c.what;
  }
}

TEST(ColourPolicy, NumbersAreThePcsOwnColoursInEachForm) {
  // ANSI 4 is the PC's blue 0000AA, 7 its light grey AAAAAA, 0 black.
  struct Case { Kind kind; Colour blue, grey, black, own_grey; };
  constexpr auto I = Colour::Indexed;
  constexpr auto R = Colour::Rgb;
  const Case cases[] = {
      {Kind::kOwn, I(4), I(7), I(0), I(7)},
      {Kind::kNearest256, I(19), I(248), I(16), I(7)},
      {Kind::kTerminfoDirect, R(0x0000AA), R(0xAAAAAA), R(8), I(7)},  // 0 to 7 would be the terminal's own
      {Kind::kSgrDirect, R(0x0000AA), R(0xAAAAAA), R(0), R(0xAAAAAA)},
  };
  for (const Case& c : cases) {
    const ColourPolicy policy(c.kind, 16);
    EXPECT_EQ(policy.Number(4), c.blue) << static_cast<int>(c.kind);
    EXPECT_EQ(policy.Number(7), c.grey) << static_cast<int>(c.kind);
    EXPECT_EQ(policy.Number(0), c.black) << static_cast<int>(c.kind);
    EXPECT_EQ(policy.Own(7), c.own_grey) << static_cast<int>(c.kind);
  }
}

// The whole way: terminfo and the environment in, the bytes of a bright
// white on blue cell out.
TEST(ColourPolicy, TheBackendSendsACellInTheChosenColours) {
  struct Case {
    const char* what;
    int colours;
    bool rgb;
    const char* term;
    const char* colorterm;
    bool palette;
    const char* foreground;
    const char* background;
  };
  const Case cases[] = {
      {"256", 256, false, "xterm-256color", "", false, "\x1b[38;5;231m", "\x1b[48;5;19m"},
      {"own palette", 256, false, "xterm-256color", "", true, "\x1b[38;5;15m", "\x1b[48;5;4m"},
      {"COLORTERM", 256, false, "xterm-256color", "truecolor", false, "\x1b[38;2;255;255;255m", "\x1b[48;2;0;0;170m"},
      {"terminfo direct", 0x1000000, true, "xterm-direct", "", false, "\x1b[38;5;16777215m", "\x1b[48;5;170m"},
      {"eight: bright is bold", 8, false, "xterm", "", false, "\x1b[38;5;7m", "\x1b[48;5;4m"},
  };
  for (const Case& c : cases) {
    testing_support::FakeTerminal terminal;
    terminal.colours = c.colours;
    terminal.flags["RGB"] = c.rgb;
    host::terminal::TerminalOptions options;
    options.terminal_palette = c.palette;
    host::terminal::TerminalBackend backend(options, {c.term, c.colorterm, TerminalEnvironment::kEscapeWait}, terminal);
    terminal.Take();
    backend.Present(testing_support::ScreenOf(0x1F).Image());
    const std::string bytes = terminal.Take();
    EXPECT_NE(bytes.find(c.foreground), std::string::npos) << c.what;
    EXPECT_NE(bytes.find(c.background), std::string::npos) << c.what;
    EXPECT_EQ(bytes.find("\x1b[1m") != std::string::npos, c.colours == 8) << c.what;
  }
}

TEST(ColourPolicy, AMonochromeTerminalIsSentNoColourAndMakesTheMachineMonochrome) {
  testing_support::FakeTerminal terminal;
  terminal.colours = 0;
  host::terminal::TerminalBackend backend({}, {"vt100", "truecolor", TerminalEnvironment::kEscapeWait}, terminal);
  EXPECT_FALSE(backend.HasColors());
  backend.Present(testing_support::ScreenOf(0x70).Text(1, 1, "reverse", 0x70).Image(true));
  const std::string bytes = terminal.Take();
  EXPECT_EQ(bytes.find("\x1b[38;"), std::string::npos);
  EXPECT_EQ(bytes.find("\x1b[48;"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b[7m"), std::string::npos);
}

}  // namespace
