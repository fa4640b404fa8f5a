// The console's cursor in our buffer, on a console in memory.

#include "host/win32/console_cursor.h"

#include <gtest/gtest.h>

#include "fake_console.h"

namespace {

using host::win32::ConsoleCursor;
using testing_support::FakeConsole;

TEST(ConsoleCursor, ItKeepsTheConsolesSizeAndIsPlacedAgainOnceTextHasMovedIt) {
  FakeConsole console;
  const HANDLE own = console.CreateBuffer();
  console.Own().cursor_info.dwSize = 60;  // the user's cursor shape
  ConsoleCursor cursor(console, own);
  cursor.Hide();
  EXPECT_FALSE(console.Own().cursor_info.bVisible);
  EXPECT_EQ(console.Own().cursor_info.dwSize, 60u);
  cursor.Show(12, 27, true);
  EXPECT_TRUE(console.Own().cursor_info.bVisible);
  EXPECT_EQ(console.Own().cursor_info.dwSize, 60u);
  EXPECT_EQ(console.Own().cursor.X, 26);
  EXPECT_EQ(console.Own().cursor.Y, 11);
  // Text written moves the console's cursor: once told, the same place is
  // sent again, for screen readers follow it.
  console.WriteText(own, L"abc");
  ASSERT_NE(console.Own().cursor.X, 26);
  cursor.Lost();
  cursor.Show(12, 27, false);
  EXPECT_EQ(console.Own().cursor.X, 26);
  EXPECT_EQ(console.Own().cursor.Y, 11);
  EXPECT_FALSE(console.Own().cursor_info.bVisible);
  EXPECT_EQ(console.Own().cursor_info.dwSize, 60u);
}

}  // namespace
