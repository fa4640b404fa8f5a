// The terminal as the program hands it back: the user's own cursor shape,
// asked for before it is changed, the terminal's own colours on a screen
// cleared, and the restore written once.
#include "host/terminal/terminal_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "host/terminal/fake_terminal.h"
#include "host/terminal/screen_of.h"
#include "host/terminal/terminal_backend.h"

namespace {

using host::terminal::TerminalBackend;
using host::terminal::TerminalEnvironment;
using testing_support::FakeTerminal;
using testing_support::ScreenOf;

constexpr std::string_view kAskShape = "\x1bP$q q\x1b\\";
constexpr std::string_view kUnderline = "\x1b[3 q";

TerminalEnvironment Term(const char* name) { return {name, "", TerminalEnvironment::kEscapeWait}; }

std::size_t Count(const std::string& bytes, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = bytes.find(part); at != std::string::npos; at = bytes.find(part, at + 1)) ++count;
  return count;
}

TEST(TerminalModes, TheShapeIsAskedForBeforeItIsChangedAndGivenBackAsReported) {
  struct Case {
    const char* what;
    const char* term;
    std::optional<std::string> ss;  // terminfo's Ss; nothing: the fake's DECSCUSR
    std::string se;                 // terminfo's Se
    std::string reply;              // the terminal's answer to the question
    std::string answer;             // its device attributes
    bool asked;
    std::string given_back;  // after curses's own restore
  };
  const Case cases[] = {
      {"a steady block reported", "xterm-256color", {}, "", "\x1bP1$r2 q\x1b\\", "\x1b[?62;c", true, "\x1b[2 q"},
      {"a blinking bar reported", "xterm-256color", {}, "\x1b[2 q", "\x1bP1$r5 q\x1b\\", "\x1b[?62;c", true,
       "\x1b[5 q"},
      {"an empty style reported", "xterm-256color", {}, "", "\x1bP1$r q\x1b\\", "\x1b[?62;c", true, "\x1b[ q"},
      {"no reply, Se", "xterm-256color", {}, "\x1b[4 q", "", "\x1b[?62;c", true, "\x1b[4 q"},
      {"not understood, no Se", "xterm-256color", {}, "", "\x1bP0$r\x1b\\", "\x1b[?62;c", true, "\x1b[0 q"},
      {"xterm's type with no Ss", "xterm", "", "", "", "\x1b[?62;c", true, "\x1b[0 q"},
      {"the Linux console, no shape", "linux", "", "", "", "\x1b[?6c", false, ""},
  };
  for (const Case& c : cases) {
    FakeTerminal terminal;
    if (c.ss) terminal.strings["Ss"] = *c.ss;
    if (!c.se.empty()) terminal.strings["Se"] = c.se;
    TerminalBackend backend({}, Term(c.term), terminal);
    const std::string start = terminal.Take();
    const std::size_t asked = start.find(kAskShape);
    EXPECT_EQ(asked != std::string::npos, c.asked) << c.what;
    // Nothing to give back if the program ends before the answer: the
    // shape is changed only once the user's own is known.
    EXPECT_EQ(start.find(kUnderline), std::string::npos) << c.what;
    EXPECT_EQ(terminal.protected_after, "") << c.what;
    if (!c.asked) {
      EXPECT_EQ(start.find("\x1bP"), std::string::npos) << c.what << ": a terminal that may print it";
    }
    // The answers, at every split: no key, and the shape taken.
    const std::size_t split = std::min<std::size_t>(3, c.reply.size());
    if (split > 0) terminal.Type(c.reply.substr(0, split));
    terminal.Type(c.reply.substr(split) + c.answer);
    EXPECT_TRUE(backend.ReadyForFrame()) << c.what;
    std::vector<pc::Event> events;
    backend.Poll(events);
    EXPECT_TRUE(events.empty()) << c.what;
    EXPECT_EQ(terminal.protected_after, c.given_back) << c.what;
    if (!c.given_back.empty()) {
      EXPECT_NE(terminal.protected_off.find(c.given_back), std::string::npos) << c.what << ": and on Ctrl-Z";
      EXPECT_NE(terminal.protected_on.find(kUnderline), std::string::npos) << c.what << ": made again after it";
    }
    // The entry's cursor now takes the PC's shape where the terminal has one.
    terminal.Take();
    backend.Present(ScreenOf().Cursor(23, 10).Image());
    EXPECT_EQ(terminal.Take().find(kUnderline) != std::string::npos, c.asked) << c.what;
  }
}

TEST(TerminalModes, TheHandBackResetsTheColoursAndClearsTheScreenOnce) {
  FakeTerminal terminal;
  terminal.strings["op"] = "\x1b[39;49m";
  terminal.answers_by_itself = true;
  auto backend = std::make_unique<TerminalBackend>(host::terminal::TerminalOptions{}, Term("xterm-256color"), terminal);
  ASSERT_TRUE(backend->ReadyForFrame());
  backend->Present(ScreenOf(0x1F).Text(1, 1, "blue").Image());
  terminal.Take();
  backend.reset();
  const std::string end = terminal.Take();
  // The modes off, the colours reset, the screen cleared in them, then the
  // last question; each once, and the shape left to follow curses's restore.
  const std::string hand_back = terminal.protected_hand_back;
  EXPECT_EQ(Count(end, hand_back), 1u);
  EXPECT_EQ(Count(end, "\x1b[?2004l"), 1u);
  const std::size_t reset = end.find("\x1b[39;49m"), clear = end.find("\x1b[H\x1b[2J");
  ASSERT_NE(reset, std::string::npos);
  ASSERT_NE(clear, std::string::npos);
  EXPECT_LT(end.find("\x1b(B\x1b[m"), clear) << "sgr0 before the clear";
  EXPECT_LT(reset, clear);
  EXPECT_EQ(end.find(" q"), std::string::npos) << "the shape comes after curses's cnorm";
  EXPECT_TRUE(terminal.closed);
}

}  // namespace
