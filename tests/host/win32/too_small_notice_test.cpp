// The notice of a console window too small to show the screen, on a
// console in memory.

#include "host/win32/too_small_notice.h"

#include <gtest/gtest.h>

#include "fake_console.h"

namespace {

using host::win32::TooSmallNotice;
using testing_support::FakeConsole;

TEST(TooSmallNotice, ItCoversAllTheWindowShowsOfTheScreenOnceASizeAndIsLiftedOnce) {
  // Wide enough but too short: the screen's 25 rows and the window's 120
  // columns are covered, so that nothing of the screen stays beside it.
  FakeConsole console(120, 20);
  const HANDLE own = console.CreateBuffer();
  for (int row = 0; row < 30; ++row) {
    for (int column = 0; column < 120; ++column) console.Own().At(column, row) = {L'\u2592', 0x1E};
  }
  const host::win32::WindowSize window{120, 20};
  TooSmallNotice notice;
  ASSERT_TRUE(notice.Show(console, own, window));
  EXPECT_TRUE(notice.Shown());
  int left = 0, coloured = 0;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 120; ++column) {
      left += console.Own().At(column, row).glyph == L'\u2592' ? 1 : 0;
      coloured += console.Own().At(column, row).attribute == 0x07 ? 0 : 1;
    }
  }
  EXPECT_EQ(left, 0) << "cells of the screen beside the notice";
  EXPECT_EQ(coloured, 0) << "cells not in the console's plain colours";
  // Shown, it is not written again frame after frame, but for a new size.
  const int writes = console.Own().writes;
  EXPECT_FALSE(notice.Show(console, own, window));
  EXPECT_EQ(console.Own().writes, writes);
  EXPECT_TRUE(notice.Show(console, own, {100, 20}));
  EXPECT_TRUE(notice.Lift());
  EXPECT_FALSE(notice.Shown());
  EXPECT_FALSE(notice.Lift()) << "the screen is drawn anew once";
}

}  // namespace
