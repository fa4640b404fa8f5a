#include "windows/window_stack.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_machine.h"

namespace windows {
namespace {

void CreateTables(WindowStack& stack) {
  stack.Data().MaxWindows = kMaxWindows;
  stack.Data().SaveBufferSize = kSaveBufferSize;
  stack.CreateTables();
}

struct WindowTest : ::testing::Test, testing_support::TestMachine {
  console::Console console{machine};
  WindowStack stack{machine, console};

  void SetUp() override {
    console.Start();
    CreateTables(stack);
    Pattern();
  }
  // Every cell distinct, so that a restored or untouched cell is recognisable.
  void Pattern() {
    auto& screen = machine.ActiveSegment();
    for (int i = 0; i < 2000; ++i) {
      screen.Write(static_cast<std::uint16_t>(2 * i), static_cast<std::uint8_t>('0' + i % 64));
      screen.Write(static_cast<std::uint16_t>(2 * i + 1), static_cast<std::uint8_t>(0x10 + i % 7));
    }
  }
  std::vector<std::uint8_t> Screen() {
    const auto* data = machine.ActiveSegment().Data();
    return {data, data + 65536};
  }
  // Cells (row, column) whose character or attribute differ.
  static std::vector<std::pair<int, int>> Differing(const std::vector<std::uint8_t>& a,
                                                    const std::vector<std::uint8_t>& b) {
    std::vector<std::pair<int, int>> cells;
    for (int i = 0; i < 2000; ++i) {
      const auto o = static_cast<std::size_t>(2 * i);
      if (a[o] != b[o] || a[o + 1] != b[o + 1]) cells.emplace_back(i / 80 + 1, i % 80 + 1);
    }
    return cells;
  }
  static bool OffScreenSame(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    return std::equal(a.begin() + 4000, a.end(), b.begin() + 4000);
  }
  void OpenChart() { stack.OpenWindow(4, 10, 10, 40, ColorAttr(15, 0), 3, 1, 1); }
};

TEST(ColorAttr, Values) {
  EXPECT_EQ(ColorAttr(15, 0), 15);
  EXPECT_EQ(ColorAttr(7, 1), 23);
  EXPECT_EQ(ColorAttr(16, 0), 128);
  EXPECT_EQ(ColorAttr(31, 7), 255);
}

TEST(GrowthSteps, RectanglesOutOfTheCentre) {
  struct Case {
    Rect window;
    std::vector<Rect> steps;
  };
  const Case cases[] = {
      {{4, 10, 10, 40}, {{8, 26, 2, 8}, {7, 22, 4, 16}, {6, 18, 6, 24}, {5, 14, 8, 32}, {4, 10, 10, 40}}},
      {{5, 5, 5, 7}, {{6, 6, 3, 5}, {5, 5, 5, 7}}},
      {{1, 1, 1, 1}, {{1, 1, 1, 1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GrowthSteps(c.window.top, c.window.left, c.window.height, c.window.width), c.steps);
  }
}

TEST(GrowthSteps, ColumnStepsAndTheFullScreen) {
  struct Case {
    int height, width, step;
  };
  for (const Case& c : {Case{10, 40, 4}, Case{9, 9, 2}, Case{20, 10, 1}, Case{25, 80, 4}}) {
    const auto steps = GrowthSteps(1, 1, c.height, c.width);
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[0].left - steps[1].left, c.step) << c.height << "x" << c.width;
  }
  const auto full = GrowthSteps(1, 1, 25, 80);
  ASSERT_EQ(full.size(), 12u);
  EXPECT_EQ(full[0], (Rect{12, 37, 3, 8}));
  EXPECT_NE(full[8].width, 80);
  EXPECT_EQ(full[9].width, 80);  // the columns reach the edges after 10 steps
  EXPECT_EQ(full[11], (Rect{1, 1, 25, 80}));
}

TEST_F(WindowTest, TheChartWindowIsRecordedSavedDrawnAndShadowed) {
  const auto before = Screen();
  OpenChart();
  const auto& d = stack.Data();
  EXPECT_EQ(d.WindowCount, 1);
  EXPECT_EQ(d.WinBufPos[1], 0);
  EXPECT_EQ(d.WinBufPos[2], 925);
  EXPECT_EQ((std::vector<int>{d.WinTop[1], d.WinLeft[1], d.WinHeight[1], d.WinWidth[1], d.WinAttr[1],
                              d.WinFrame[1], d.WinShadow[1]}),
            (std::vector<int>{4, 10, 10, 40, 15, 3, 1}));
  // The saved cells are the screen as it was: rows 4-14, columns 8-49.
  for (int k = 0; k < 462; ++k) {
    const int row = 4 + k / 42, column = 8 + k % 42;
    const auto o = static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2);
    EXPECT_EQ(static_cast<std::uint16_t>(d.SaveBuffer[static_cast<std::size_t>(k)]),
              before[o] | (before[o + 1] << 8));
  }
  EXPECT_EQ(d.SaveBuffer[462], 0);

  // Frame style 3, blank interior, all in attribute 15.
  EXPECT_EQ(Char(4, 10), 0xD6);
  EXPECT_EQ(Char(4, 49), 0xB7);
  EXPECT_EQ(Char(13, 10), 0xD3);
  EXPECT_EQ(Char(13, 49), 0xBD);
  EXPECT_EQ(Text(4, 11, 48), std::string(38, '\xC4'));
  EXPECT_EQ(Text(13, 11, 48), std::string(38, '\xC4'));
  for (int row = 5; row <= 12; ++row) {
    EXPECT_EQ(Char(row, 10), 0xBA);
    EXPECT_EQ(Char(row, 49), 0xBA);
    EXPECT_EQ(Text(row, 11, 48), std::string(38, ' '));
  }
  for (int row = 4; row <= 13; ++row) EXPECT_TRUE(AllAttr(row, 10, 49, 15)) << row;
  // The shadow: columns 8-9 of rows 5-13 and columns 8-47 of row 14, blank in 0.
  for (int row = 5; row <= 13; ++row) {
    EXPECT_EQ(Text(row, 8, 9), "  ");
    EXPECT_TRUE(AllAttr(row, 8, 9, 0));
  }
  EXPECT_EQ(Text(14, 8, 47), std::string(40, ' '));
  EXPECT_TRUE(AllAttr(14, 8, 47, 0));
  // Nothing else changed, the four unpainted cells of the region included.
  for (auto [row, column] : Differing(before, Screen())) {
    const bool window = row >= 4 && row <= 13 && column >= 10 && column <= 49;
    const bool side = row >= 5 && row <= 13 && (column == 8 || column == 9);
    const bool below = row == 14 && column >= 8 && column <= 47;
    EXPECT_TRUE(window || side || below) << row << "," << column;
  }
  EXPECT_TRUE(OffScreenSame(before, Screen()));
}

TEST_F(WindowTest, ExplodeOrNotTheFinishedWindowIsTheSame) {
  OpenChart();
  const auto grown = Screen();
  for (std::int16_t explode : {0, 2, -1}) {
    testing_support::TestMachine m;
    console::Console con(m.machine);
    WindowStack other(m.machine, con);
    CreateTables(other);
    auto& screen = m.machine.ActiveSegment();
    for (int i = 0; i < 4000; ++i) screen.Write(static_cast<std::uint16_t>(i), machine.ActiveSegment().Read(static_cast<std::uint16_t>(i)));
    other.OpenWindow(4, 10, 10, 40, 15, 3, 1, explode);
    EXPECT_EQ(Differing(grown, {screen.Data(), screen.Data() + 65536}).size(), 0u) << explode;
  }
}

TEST_F(WindowTest, ShadowSidesAndTheRegionsTheyRestore) {
  struct Case {
    std::int16_t shadow;
    Rect region;
  };
  const Case cases[] = {{1, {4, 8, 11, 42}}, {2, {4, 10, 11, 42}}, {0, {4, 10, 10, 40}}, {3, {4, 10, 10, 40}}};
  for (const Case& c : cases) {
    Pattern();
    const auto before = Screen();
    stack.OpenWindow(4, 10, 10, 40, 0x1F, 2, c.shadow, 0);
    for (auto [row, column] : Differing(before, Screen())) {
      EXPECT_TRUE(row >= c.region.top && row < c.region.top + c.region.height && column >= c.region.left &&
                  column < c.region.left + c.region.width)
          << "shadow " << c.shadow << ": " << row << "," << column;
    }
    EXPECT_EQ(stack.Data().WinBufPos[2], 2 * c.region.height * c.region.width + 1) << c.shadow;
    stack.PrintInWindow(3, "text in the window leaves no trace");
    stack.CloseWindow();
    EXPECT_TRUE(Differing(before, Screen()).empty()) << c.shadow;
    EXPECT_EQ(stack.Data().WindowCount, 0);
  }
}

TEST_F(WindowTest, TwoWindowsCloseInStackOrderAndSlicesAreReused) {
  const auto empty = Screen();
  stack.OpenWindow(3, 5, 8, 20, 0x1F, 1, 2, 1);
  const auto one = Screen();
  stack.OpenWindow(6, 15, 10, 30, 0x2E, 2, 1, 1);
  EXPECT_EQ(stack.Data().WinBufPos[2], 2 * 9 * 22 + 1);
  stack.CloseWindow();
  EXPECT_TRUE(Differing(one, Screen()).empty());
  stack.CloseWindow();
  EXPECT_TRUE(Differing(empty, Screen()).empty());

  stack.OpenWindow(10, 10, 5, 5, 0x1F, 1, 0, 0);
  EXPECT_EQ(stack.Data().WinBufPos[1], 0);
  EXPECT_EQ(stack.Data().WinBufPos[2], 51);  // from its own size
}

TEST_F(WindowTest, ClosingWithNoWindowPrintsTheMessageAtTheCursor) {
  console.SetColors(14, 1);
  console.Locate(7, 3);
  const auto before = Screen();
  stack.CloseWindow();
  EXPECT_EQ(Text(7, 3, 21), "NO WINDOW TO REMOVE");
  EXPECT_TRUE(AllAttr(7, 3, 21, 0x1E));
  EXPECT_EQ(Differing(before, Screen()).size(), 19u);
  EXPECT_EQ(console.CursorRow(), 8);
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(stack.Data().WindowCount, 0);
}

TEST_F(WindowTest, FrameStyles) {
  struct Case {
    std::int16_t style;
    std::string top, middle, bottom;
  };
  const Case cases[] = {
      {1, "\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"}, {2, "\xC9\xCD\xBB", "\xBA \xBA", "\xC8\xCD\xBC"},
      {3, "\xD6\xC4\xB7", "\xBA \xBA", "\xD3\xC4\xBD"}, {4, "\xD5\xCD\xB8", "\xB3 \xB3", "\xD4\xCD\xBE"},
      {5, "\x11\xCD\xBB", "\xBA \xBA", "\xC8\xCD\xBC"}, {0, "   ", "   ", "   "},
      {6, "   ", "   ", "   "}, {-3, "   ", "   ", "   "},
  };
  for (const Case& c : cases) {
    Pattern();
    const auto before = Screen();
    stack.DrawFrame(2, 2, 3, 3, 0x4F, c.style);
    EXPECT_EQ(Text(2, 2, 4), c.top) << c.style;
    EXPECT_EQ(Text(3, 2, 4), c.middle) << c.style;
    EXPECT_EQ(Text(4, 2, 4), c.bottom) << c.style;
    EXPECT_EQ(Differing(before, Screen()).size(), 9u) << c.style;
    for (int row = 2; row <= 4; ++row) EXPECT_TRUE(AllAttr(row, 2, 4, 0x4F)) << c.style;
  }
  for (auto [h, w] : {std::pair{2, 10}, {10, 2}, {1, 1}, {0, 5}}) {
    for (std::int16_t style : {1, 0}) {
      const auto before = Screen();
      stack.DrawFrame(5, 5, static_cast<std::int16_t>(h), static_cast<std::int16_t>(w), 0x4F, style);
      EXPECT_TRUE(Differing(before, Screen()).empty()) << h << "x" << w;
    }
  }
}

TEST_F(WindowTest, TitlePositions) {
  struct Case {
    std::int16_t position;
    std::string title;
    int row, first;  // row 0: nothing written
  };
  const Case cases[] = {
      {1, "Colors", 4, 12},  {2, "Colors", 4, 26}, {2, "Color", 4, 27}, {3, "Colors", 4, 42},
      {4, "Colors", 13, 12}, {5, "Colors", 13, 26}, {6, "Colors", 13, 42},
      {3, std::string(36, 'w'), 4, 12},  // width - 4 characters fill the same cells as position 1
      {0, "Colors", 0, 0},   {7, "Colors", 0, 0}, {1, "", 0, 0},
  };
  for (const Case& c : cases) {
    testing_support::TestMachine m;
    console::Console con(m.machine);
    WindowStack s(m.machine, con);
    CreateTables(s);
    s.OpenWindow(4, 10, 10, 40, 15, 3, 1, 0);
    const auto changes = m.machine.VideoChangeCount();
    s.TitleWindow(c.position, c.title);
    if (c.row == 0) {
      EXPECT_EQ(m.machine.VideoChangeCount(), changes) << c.position << " " << c.title;
      continue;
    }
    const int last = c.first + static_cast<int>(c.title.size()) - 1;
    EXPECT_EQ(m.Text(c.row, c.first, last), c.title) << c.position;
    EXPECT_TRUE(m.AllAttr(c.row, c.first, last, 15));
    EXPECT_EQ(m.Char(c.row, c.first - 1), 0xC4);  // a line character stays before the caption
  }
}

TEST_F(WindowTest, TextInTheWindow) {
  OpenChart();
  stack.PrintInWindow(1, "0  Black      8  Gray      ");
  EXPECT_EQ(Text(5, 17, 43), "0  Black      8  Gray      ");
  stack.PrintInWindow(2, "x");
  EXPECT_EQ(Char(6, 30), 'x');
  stack.PrintInWindow(3, "ab");
  EXPECT_EQ(Text(7, 29, 30), "ab");
  stack.PrintInWindow(0, "top");
  EXPECT_EQ(Text(4, 29, 31), "top");  // over the frame
  stack.PrintInWindow(11, "below");
  EXPECT_EQ(Text(15, 28, 32), "below");
  stack.PrintInWindowAt(1, 1, "corner");
  EXPECT_EQ(Text(5, 11, 16), "corner");
  EXPECT_EQ(Attr(5, 11), 15);

  const auto before = Screen();
  stack.ClearWindow();
  const auto cleared = Differing(before, Screen());
  for (auto [row, column] : cleared) EXPECT_TRUE(row >= 5 && row <= 12 && column >= 11 && column <= 48);
  for (int row = 5; row <= 12; ++row) EXPECT_EQ(Text(row, 11, 48), std::string(38, ' '));
  EXPECT_EQ(Char(5, 10), 0xBA);
  EXPECT_EQ(console.CursorRow(), 1);  // no text operation moves the cursor
}

TEST_F(WindowTest, WithoutAWindowTheTextOperationsWriteNothing) {
  const auto before = Screen();
  stack.TitleWindow(1, "Colors");
  stack.PrintInWindow(1, "text");
  stack.PrintInWindowAt(1, 1, "text");
  stack.ClearWindow();
  EXPECT_TRUE(Differing(before, Screen()).empty());
  EXPECT_TRUE(OffScreenSame(before, Screen()));
}

TEST_F(WindowTest, ThirtyWindowsOpenAndTheThirtyFirstIsRefused) {
  const auto before = Screen();
  for (int n = 1; n <= 30; ++n) stack.OpenWindow(static_cast<std::int16_t>(1 + n % 20), 5, 3, 3, 0x1F, 1, 0, 0);
  EXPECT_EQ(stack.Data().WindowCount, 30);
  EXPECT_EQ(stack.Data().WinBufPos[31], 30 * 19);
  const auto full = Screen();
  stack.OpenWindow(1, 60, 3, 3, 0x2F, 1, 0, 0);
  EXPECT_EQ(stack.Data().WindowCount, 30);
  EXPECT_TRUE(Differing(full, Screen()).empty());
  for (int n = 0; n < 30; ++n) stack.CloseWindow();
  EXPECT_TRUE(Differing(before, Screen()).empty());
}

TEST_F(WindowTest, AWindowWhoseCellsWouldNotFitTheSaveBufferIsRefused) {
  stack.OpenWindow(1, 1, 25, 80, 0x1F, 1, 0, 0);  // 2000 cells: slice 0..4000
  stack.OpenWindow(1, 1, 25, 80, 0x2F, 1, 0, 0);  // 4001..6001, cells to 6000
  const auto two = Screen();
  EXPECT_EQ(stack.Data().WindowCount, 2);
  stack.OpenWindow(1, 1, 25, 80, 0x3F, 1, 0, 0);  // cells would run to 10001
  EXPECT_EQ(stack.Data().WindowCount, 2);
  EXPECT_TRUE(Differing(two, Screen()).empty());
  stack.OpenWindow(1, 1, 10, 40, 0x3F, 1, 0, 0);  // 400 cells from 8002: to 8401, still too many
  EXPECT_EQ(stack.Data().WindowCount, 2);
}

TEST_F(WindowTest, WindowsReachingPastTheScreenWriteOnlyItsCellsAndCloseCleanly) {
  struct Case {
    std::int16_t top, left, height, width, shadow;
  };
  const Case cases[] = {{20, 60, 10, 40, 2}, {-3, -5, 10, 20, 1}, {1, 2, 5, 10, 1}, {24, 1, 5, 80, 0}};
  for (const Case& c : cases) {
    Pattern();
    const auto before = Screen();
    stack.OpenWindow(c.top, c.left, c.height, c.width, 0x1F, 2, c.shadow, 1);
    stack.TitleWindow(3, "A caption much longer than the window is wide");
    stack.PrintInWindow(1, std::string(120, 'L'));
    stack.PrintInWindowAt(2, -10, "off to the left");
    stack.ClearWindow();
    EXPECT_TRUE(OffScreenSame(before, Screen())) << c.top << "," << c.left;
    stack.CloseWindow();
    // The region comes back; only the texts that ran past the window stay.
    const Rect region = SavedRegion(c.top, c.left, c.height, c.width, c.shadow);
    for (auto [row, column] : Differing(before, Screen())) {
      EXPECT_FALSE(row >= region.top && row < region.top + region.height && column >= region.left &&
                   column < region.left + region.width)
          << c.top << "," << c.left << ": " << row << "," << column;
    }
    EXPECT_TRUE(OffScreenSame(before, Screen()));
  }
}

}  // namespace
}  // namespace windows
