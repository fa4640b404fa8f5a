// The terminal's cursor stands where the PC keeps it after every frame,
// shown or hidden: braille displays and screen readers follow it either way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/terminal/fake_terminal.h"
#include "host/terminal/screen_of.h"
#include "host/terminal/terminal_backend.h"

namespace {

using testing_support::FakeTerminal;
using testing_support::ScreenOf;

constexpr std::uint8_t kPreview = 0x1F, kStatus = 0x0F;

struct CursorPlaceTest : ::testing::Test {
  FakeTerminal terminal;
  host::terminal::TerminalBackend backend{
      {}, {"xterm-256color", "", host::terminal::TerminalEnvironment::kEscapeWait}, terminal};

  // The frame shown, and the terminal's answer to it read.
  std::string Show(const ScreenOf& screen) {
    backend.Present(screen.Image());
    terminal.Answer();
    std::vector<pc::Event> events;
    backend.Poll(events);
    return terminal.Take();
  }
};

ScreenOf Hidden(ScreenOf screen, int row, int column) {
  screen.Cursor(row, column);
  screen.cursor_visible = false;
  return screen;
}

TEST_F(CursorPlaceTest, TheCursorStandsWhereThePcKeepsItAfterEveryFrame) {
  // The screens of a session, as the PC has its cursor in each.
  ScreenOf preview(kPreview);
  preview.Text(3, 22, "Vitacrafter Personal Data", 0x17).Text(22, 3, std::string(76, 's'), kStatus);
  ScreenOf entry = preview;
  entry.Text(22, 1, std::string(80, ' '), kStatus).Text(22, 4, "Enter six color values (0-15) ", kStatus);
  ScreenOf typed = entry;
  typed.Text(22, 34, "7,1", kStatus);
  ScreenOf cleared(kStatus);
  ScreenOf report(0x07);
  report.Text(2, 1, "Error 53  at pgm-ctr: 4010 ");
  struct Step {
    const char* what;
    ScreenOf screen;
  };
  const Step steps[] = {
      {"the preview", Hidden(preview, 23, 1)},
      {"the same preview, the cursor where it was", Hidden(preview, 23, 1)},
      {"a repaint pass, the cursor alone moved", Hidden(preview, 6, 5)},
      {"the entry", entry.Cursor(22, 34)},
      {"typing", typed.Cursor(22, 37)},
      {"Backspace", ScreenOf(typed).Text(22, 36, " ", kStatus).Cursor(22, 36)},
      {"after Enter", Hidden(preview, 23, 1)},
      {"the error report", Hidden(report, 2, 28)},
      {"F3's and F10's cleared screen", Hidden(cleared, 1, 1)},
      {"a last row written to its end", Hidden(ScreenOf(kPreview).Text(25, 1, std::string(79, 'x')), 23, 1)},
  };
  for (const Step& step : steps) {
    const std::string bytes = Show(step.screen);
    EXPECT_EQ(terminal.cursor_row, step.screen.cursor_row) << step.what << ": " << testing::PrintToString(bytes);
    EXPECT_EQ(terminal.cursor_column, step.screen.cursor_column)
        << step.what << ": " << testing::PrintToString(bytes);
    EXPECT_EQ(terminal.cursor_visible, step.screen.cursor_visible) << step.what;
  }
}

TEST_F(CursorPlaceTest, AHiddenCursorsMoveAloneCostsAFewBytesAndAsksTheTerminalNothing) {
  // A repaint pass moves the hidden cursor through the screen: each of its
  // frames is a move at most, and no question whose answer could come
  // between the pieces of a key split on a slow line.
  ScreenOf preview(kPreview);
  preview.Text(22, 3, std::string(76, 's'), kStatus);
  Show(Hidden(preview, 23, 1));
  const int asked = terminal.asked;
  struct Case {
    const char* what;
    int row, column;
    std::string bytes;
  };
  const Case cases[] = {
      {"to another row", 6, 5, "\x1b[6;5H"},
      {"in the row", 6, 24, "\x1b[24G"},
      {"where it stands", 6, 24, ""},
      {"back", 23, 1, "\x1b[23;1H"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(Hidden(preview, c.row, c.column)), c.bytes) << c.what;
    EXPECT_EQ(terminal.asked, asked) << c.what;
  }
  // A shown cursor's move is a frame like any other: its arrival is awaited.
  Show(preview.Cursor(22, 10));
  EXPECT_GT(terminal.asked, asked);
}

}  // namespace
