// Curses writes to the terminal past the frames: as it shows the cursor it
// may reset the colours. The device says so to the frames' output, and the
// next frame sets its pen again rather than trusting the one it last set.
#include <gtest/gtest.h>

#include "host/terminal/fake_terminal.h"
#include "host/terminal/screen_of.h"
#include "host/terminal/terminal_backend.h"

namespace {

using testing_support::FakeTerminal;
using testing_support::ScreenOf;

constexpr std::string_view kNormal = "\x1b(B\x1b[m";

TEST(CursesWrites, ShowingTheCursorMakesTheNextCellSetItsColoursAgain) {
  struct Case {
    const char* what;
    bool cursor_before;
    bool pen_set_again;
  };
  const Case cases[] = {
      {"the cursor shown by curses", false, true},
      {"the cursor already shown", true, false},
  };
  for (const Case& c : cases) {
    FakeTerminal terminal;
    host::terminal::TerminalBackend backend(
        {}, {"xterm-256color", "", host::terminal::TerminalEnvironment::kEscapeWait}, terminal);
    ScreenOf screen(0x1F);
    if (c.cursor_before) screen.Cursor(5, 12);
    backend.Present(screen.Image());
    terminal.Answer();
    std::vector<pc::Event> events;
    backend.Poll(events);
    terminal.Take();

    // One cell changes, in the colours the pen already has.
    backend.Present(screen.Text(1, 1, "x", 0x1F).Cursor(5, 12).Image());
    const std::string bytes = terminal.Take();
    const std::size_t x = bytes.find('x');
    ASSERT_NE(x, std::string::npos) << c.what;
    EXPECT_EQ(bytes.substr(0, x).find(kNormal) != std::string::npos, c.pen_set_again)
        << c.what << ": " << testing::PrintToString(bytes);
  }
}

}  // namespace
