// The two ways our buffer is made to show the screen, by attribute and by
// virtual-terminal sequences, on a console in memory.

#include "host/win32/screen_drawing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fake_console.h"
#include "host/win32/attribute_drawing.h"
#include "host/win32/console_cursor.h"
#include "host/win32/console_modes.h"
#include "host/win32/sequence_drawing.h"

namespace {

using host::win32::ScreenDrawing;
using host::win32::ShownScreen;
using testing_support::FakeConsole;

// Our buffer with one of the drawings on it.
struct Drawn {
  explicit Drawn(bool sequences)
      : console(100, 30, sequences ? FakeConsole::Sequences::Obeyed : FakeConsole::Sequences::Refused),
        own(console.CreateBuffer()), cursor(console, own) {
    if (sequences) {
      EXPECT_TRUE(host::win32::TakeVirtualTerminal(console, own));
      drawing = std::make_unique<host::win32::SequenceDrawing>(console, own, cursor, host::cells::Glyphs::kAll);
    } else {
      drawing = std::make_unique<host::win32::AttributeDrawing>(console, own, host::cells::Glyphs::kAll);
    }
  }
  // Something else writes over the whole window.
  void Scribble() {
    for (int row = 0; row < 30; ++row) {
      for (int column = 0; column < 100; ++column) console.Own().At(column, row) = {L'x', 0x4F};
    }
  }
  std::wstring Row(int row, int first, int last) {
    std::wstring glyphs;
    for (int column = first; column <= last; ++column) glyphs += console.Own().At(column - 1, row - 1).glyph;
    return glyphs;
  }

  FakeConsole console;
  HANDLE own;
  host::win32::ConsoleCursor cursor;
  std::unique_ptr<ScreenDrawing> drawing;
};

ShownScreen Screen(const std::string& title) {
  ShownScreen screen;
  for (std::size_t i = 0; i < screen.cells.size(); i += 2) {
    screen.cells[i] = ' ';
    screen.cells[i + 1] = 0x17;
  }
  // On row 3 from column 22, as the preview's title.
  for (std::size_t i = 0; i < title.size(); ++i) {
    screen.cells[2 * (2 * 80 + 21 + i)] = static_cast<std::uint8_t>(title[i]);
  }
  return screen;
}

TEST(ScreenDrawing, AnUnchangedScreenWritesNothingButOnceForgottenOrOverdrawnItIsAllDrawnAgain) {
  for (const bool sequences : {false, true}) {
    const char* what = sequences ? "by sequences" : "by attribute";
    for (const bool overdrawn : {false, true}) {
      Drawn drawn(sequences);
      const ShownScreen screen = Screen("Vitacrafter");
      drawn.drawing->Draw(screen);
      EXPECT_EQ(drawn.Row(3, 21, 33), L" Vitacrafter ") << what;
      const int writes = drawn.console.Own().writes;
      drawn.drawing->Draw(screen);
      EXPECT_EQ(drawn.console.Own().writes, writes) << what;
      drawn.Scribble();
      if (overdrawn) {
        drawn.drawing->Overdrawn();
      } else {
        drawn.drawing->Forget();
      }
      drawn.drawing->Draw(screen);
      EXPECT_EQ(drawn.Row(3, 21, 33), L" Vitacrafter ") << what << (overdrawn ? ", overdrawn" : ", forgotten");
      EXPECT_EQ(drawn.Row(25, 1, 80), std::wstring(80, L' ')) << what << (overdrawn ? ", overdrawn" : ", forgotten");
    }
  }
}

TEST(ScreenDrawing, AfterAResizeNothingBesideOrBelowTheScreenStaysInTheWindow) {
  for (const bool sequences : {false, true}) {
    const char* what = sequences ? "by sequences" : "by attribute";
    Drawn drawn(sequences);
    const ShownScreen screen = Screen("Vitacrafter");
    drawn.drawing->Draw(screen);
    drawn.Scribble();  // as a rewrapping console moves the rows
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(drawn.console.GetInfo(drawn.own, info));
    drawn.drawing->Resized(info);
    drawn.drawing->Forget();
    drawn.drawing->Draw(screen);
    EXPECT_EQ(drawn.Row(3, 21, 33), L" Vitacrafter ") << what;
    for (int row = 1; row <= 30; ++row) {
      EXPECT_EQ(drawn.Row(row, 81, 100), std::wstring(20, L' ')) << what << ", row " << row;
    }
    for (int row = 26; row <= 30; ++row) {
      EXPECT_EQ(drawn.Row(row, 1, 80), std::wstring(80, L' ')) << what << ", row " << row;
    }
  }
}

}  // namespace
