#include "windows/window_stack.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/cell_offset.h"
#include "support/printers.h"
#include "support/test_machine.h"

namespace windows {
namespace {

using testing_support::CellOffset;

// The colour chart window.
const WindowShape kChart{.top = 4,
                        .left = 10,
                        .height = 10,
                        .width = 40,
                        .attribute = ColorAttr(15, 0),
                        .frame = FrameStyle::kDoubleSides,
                        .shadow = ShadowSide::kLeft,
                        .growth = Growth::kFromCentre};

WindowShape Chart(Growth growth) {
  WindowShape chart = kChart;
  chart.growth = growth;
  return chart;
}

struct WindowTest : ::testing::Test, testing_support::TestMachine {
  console::Console console{machine, files};
  WindowStack stack{machine, console};

  void SetUp() override {
    console.Start();
    stack.SetUp();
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
  void OpenChart() { stack.OpenWindow(kChart); }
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
    EXPECT_EQ(GrowthSteps(c.window), c.steps);
  }
}

TEST(GrowthSteps, ColumnStepsAndTheFullScreen) {
  struct Case {
    int height, width, step;
  };
  for (const Case& c : {Case{10, 40, 4}, Case{9, 9, 2}, Case{20, 10, 1}, Case{25, 80, 4}}) {
    const auto steps = GrowthSteps({1, 1, c.height, c.width});
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[0].left - steps[1].left, c.step) << c.height << "x" << c.width;
  }
  const auto full = GrowthSteps({1, 1, 25, 80});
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
    const std::size_t o = CellOffset(row, column);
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

  // The same window in the plain numbers the operation takes.
  testing_support::TestMachine m;
  console::Console con(m.machine, m.files);
  WindowStack numbered(m.machine, con);
  numbered.SetUp();
  for (int i = 0; i < 4000; ++i) m.machine.ActiveSegment().Write(static_cast<std::uint16_t>(i), before[static_cast<std::size_t>(i)]);
  numbered.OpenWindow(4, 10, 10, 40, 15, 3, 1, 1);
  const auto* shown = m.machine.ActiveSegment().Data();
  EXPECT_TRUE(Differing(Screen(), {shown, shown + 65536}).empty());
  EXPECT_EQ(numbered.Data().WinShadow, d.WinShadow);
  EXPECT_EQ(numbered.Data().WinFrame, d.WinFrame);
  EXPECT_EQ(numbered.Data().WinBufPos, d.WinBufPos);
}

TEST_F(WindowTest, ExplodeOrNotTheFinishedWindowIsTheSame) {
  OpenChart();
  const auto grown = Screen();
  // Drawn at once, and two numbers that name no growth.
  for (Growth growth : {Growth::kAtOnce, Growth{2}, Growth{-1}}) {
    testing_support::TestMachine m;
    console::Console con(m.machine, m.files);
    WindowStack other(m.machine, con);
    other.SetUp();
    auto& screen = m.machine.ActiveSegment();
    for (int i = 0; i < 4000; ++i) screen.Write(static_cast<std::uint16_t>(i), machine.ActiveSegment().Read(static_cast<std::uint16_t>(i)));
    other.OpenWindow(Chart(growth));
    EXPECT_EQ(Differing(grown, {screen.Data(), screen.Data() + 65536}).size(), 0u) << Number(growth);
  }
}

TEST_F(WindowTest, ShadowSidesAndTheRegionsTheyRestore) {
  struct Case {
    ShadowSide shadow;
    Rect region;
  };
  const Case cases[] = {{ShadowSide::kLeft, {4, 8, 11, 42}},
                        {ShadowSide::kRight, {4, 10, 11, 42}},
                        {ShadowSide::kNone, {4, 10, 10, 40}},
                        {ShadowSide{3}, {4, 10, 10, 40}}};  // a number that names no side
  for (const Case& c : cases) {
    Pattern();
    const auto before = Screen();
    stack.OpenWindow({4, 10, 10, 40, 0x1F, FrameStyle::kDouble, c.shadow, Growth::kAtOnce});
    for (auto [row, column] : Differing(before, Screen())) {
      EXPECT_TRUE(row >= c.region.top && row < c.region.top + c.region.height && column >= c.region.left &&
                  column < c.region.left + c.region.width)
          << "shadow " << Number(c.shadow) << ": " << row << "," << column;
    }
    EXPECT_EQ(stack.Data().WinBufPos[2], 2 * c.region.height * c.region.width + 1) << Number(c.shadow);
    stack.PrintInWindow(3, "text in the window leaves no trace");
    stack.CloseWindow();
    EXPECT_TRUE(Differing(before, Screen()).empty()) << Number(c.shadow);
    EXPECT_EQ(stack.Data().WindowCount, 0);
  }
}

TEST_F(WindowTest, TwoWindowsCloseInStackOrderAndSlicesAreReused) {
  const auto empty = Screen();
  stack.OpenWindow({3, 5, 8, 20, 0x1F, FrameStyle::kSingle, ShadowSide::kRight, Growth::kFromCentre});
  const auto one = Screen();
  stack.OpenWindow({6, 15, 10, 30, 0x2E, FrameStyle::kDouble, ShadowSide::kLeft, Growth::kFromCentre});
  EXPECT_EQ(stack.Data().WinBufPos[2], 2 * 9 * 22 + 1);
  stack.CloseWindow();
  EXPECT_TRUE(Differing(one, Screen()).empty());
  stack.CloseWindow();
  EXPECT_TRUE(Differing(empty, Screen()).empty());

  stack.OpenWindow({10, 10, 5, 5, 0x1F, FrameStyle::kSingle});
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
    FrameStyle style;
    std::string top, middle, bottom;
  };
  const Case cases[] = {
      {FrameStyle::kSingle, "\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"},
      {FrameStyle::kDouble, "\xC9\xCD\xBB", "\xBA \xBA", "\xC8\xCD\xBC"},
      {FrameStyle::kDoubleSides, "\xD6\xC4\xB7", "\xBA \xBA", "\xD3\xC4\xBD"},
      {FrameStyle::kDoubleTopBottom, "\xD5\xCD\xB8", "\xB3 \xB3", "\xD4\xCD\xBE"},
      {FrameStyle::kDoubleArrowCorner, "\x11\xCD\xBB", "\xBA \xBA", "\xC8\xCD\xBC"},
      {FrameStyle::kNone, "   ", "   ", "   "},
      // Numbers that name no style draw no frame either.
      {FrameStyle{6}, "   ", "   ", "   "},
      {FrameStyle{-3}, "   ", "   ", "   "},
  };
  for (const Case& c : cases) {
    Pattern();
    const auto before = Screen();
    const std::int16_t style = Number(c.style);
    stack.DrawFrame(2, 2, 3, 3, 0x4F, style);
    EXPECT_EQ(Text(2, 2, 4), c.top) << style;
    EXPECT_EQ(Text(3, 2, 4), c.middle) << style;
    EXPECT_EQ(Text(4, 2, 4), c.bottom) << style;
    EXPECT_EQ(Differing(before, Screen()).size(), 9u) << style;
    for (int row = 2; row <= 4; ++row) EXPECT_TRUE(AllAttr(row, 2, 4, 0x4F)) << style;
  }
  for (auto [h, w] : {std::pair{2, 10}, {10, 2}, {1, 1}, {0, 5}}) {
    for (FrameStyle style : {FrameStyle::kSingle, FrameStyle::kNone}) {
      const auto before = Screen();
      stack.DrawFrame(5, 5, static_cast<std::int16_t>(h), static_cast<std::int16_t>(w), 0x4F, Number(style));
      EXPECT_TRUE(Differing(before, Screen()).empty()) << h << "x" << w;
    }
  }
}

TEST_F(WindowTest, TitlePositions) {
  using P = TitlePosition;
  struct Case {
    P position;
    std::string title;
    int row, first;  // row 0: nothing written
  };
  const Case cases[] = {
      {P::kTopLeft, "Colors", 4, 12},     {P::kTopCentre, "Colors", 4, 26},    {P::kTopCentre, "Color", 4, 27},
      {P::kTopRight, "Colors", 4, 42},    {P::kBottomLeft, "Colors", 13, 12},  {P::kBottomCentre, "Colors", 13, 26},
      {P::kBottomRight, "Colors", 13, 42},
      {P::kTopRight, std::string(36, 'w'), 4, 12},  // width - 4 characters fill the same cells as the left
      {P{0}, "Colors", 0, 0},             {P{7}, "Colors", 0, 0},              {P::kTopLeft, "", 0, 0},
  };
  for (const Case& c : cases) {
    testing_support::TestMachine m;
    console::Console con(m.machine, m.files);
    WindowStack s(m.machine, con);
    s.SetUp();
    s.OpenWindow(Chart(Growth::kAtOnce));
    const auto changes = m.machine.VideoChangeCount();
    s.TitleWindow(c.position, c.title);
    if (c.row == 0) {
      EXPECT_EQ(m.machine.VideoChangeCount(), changes) << Number(c.position) << " " << c.title;
      continue;
    }
    const int last = c.first + static_cast<int>(c.title.size()) - 1;
    EXPECT_EQ(m.Text(c.row, c.first, last), c.title) << Number(c.position);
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
  stack.TitleWindow(TitlePosition::kTopLeft, "Colors");
  stack.PrintInWindow(1, "text");
  stack.PrintInWindowAt(1, 1, "text");
  stack.ClearWindow();
  EXPECT_TRUE(Differing(before, Screen()).empty());
  EXPECT_TRUE(OffScreenSame(before, Screen()));
}

TEST_F(WindowTest, ThirtyWindowsOpenAndTheThirtyFirstIsRefused) {
  const auto before = Screen();
  for (int n = 1; n <= 30; ++n) {
    stack.OpenWindow({static_cast<std::int16_t>(1 + n % 20), 5, 3, 3, 0x1F, FrameStyle::kSingle});
  }
  EXPECT_EQ(stack.Data().WindowCount, 30);
  EXPECT_EQ(stack.Data().WinBufPos[31], 30 * 19);
  const auto full = Screen();
  stack.OpenWindow({1, 60, 3, 3, 0x2F, FrameStyle::kSingle});
  EXPECT_EQ(stack.Data().WindowCount, 30);
  EXPECT_TRUE(Differing(full, Screen()).empty());
  for (int n = 0; n < 30; ++n) stack.CloseWindow();
  EXPECT_TRUE(Differing(before, Screen()).empty());
}

TEST_F(WindowTest, AWindowWhoseCellsWouldNotFitTheSaveBufferIsRefused) {
  stack.OpenWindow({1, 1, 25, 80, 0x1F, FrameStyle::kSingle});  // 2000 cells: slice 0..4000
  stack.OpenWindow({1, 1, 25, 80, 0x2F, FrameStyle::kSingle});  // 4001..6001, cells to 6000
  const auto two = Screen();
  EXPECT_EQ(stack.Data().WindowCount, 2);
  stack.OpenWindow({1, 1, 25, 80, 0x3F, FrameStyle::kSingle});  // cells would run to 10001
  EXPECT_EQ(stack.Data().WindowCount, 2);
  EXPECT_TRUE(Differing(two, Screen()).empty());
  stack.OpenWindow({1, 1, 10, 40, 0x3F, FrameStyle::kSingle});  // 400 cells from 8002: to 8401, still too many
  EXPECT_EQ(stack.Data().WindowCount, 2);
}

TEST_F(WindowTest, WindowsReachingPastTheScreenWriteOnlyItsCellsAndCloseCleanly) {
  struct Case {
    std::int16_t top, left, height, width;
    ShadowSide shadow;
  };
  const Case cases[] = {{20, 60, 10, 40, ShadowSide::kRight},
                        {-3, -5, 10, 20, ShadowSide::kLeft},
                        {1, 2, 5, 10, ShadowSide::kLeft},
                        {24, 1, 5, 80, ShadowSide::kNone}};
  for (const Case& c : cases) {
    Pattern();
    const auto before = Screen();
    stack.OpenWindow({c.top, c.left, c.height, c.width, 0x1F, FrameStyle::kDouble, c.shadow, Growth::kFromCentre});
    stack.TitleWindow(TitlePosition::kTopRight, "A caption much longer than the window is wide");
    stack.PrintInWindow(1, std::string(120, 'L'));
    stack.PrintInWindowAt(2, -10, "off to the left");
    stack.ClearWindow();
    EXPECT_TRUE(OffScreenSame(before, Screen())) << c.top << "," << c.left;
    stack.CloseWindow();
    // The region comes back; only the texts that ran past the window stay.
    const Rect region = SavedRegion({c.top, c.left, c.height, c.width}, c.shadow);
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
