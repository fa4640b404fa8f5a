#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/cell_offset.h"
#include "support/test_machine.h"
#include "video/video_access.h"

namespace video {
namespace {

using pc::kColorSegment;
using pc::kMonoSegment;

struct VideoTest : ::testing::Test, testing_support::TestMachine {
  pc::VideoSegment& colour = machine.Segment(kColorSegment);
  pc::VideoSegment& mono = machine.Segment(kMonoSegment);

  // Fills page 0 with a pattern, so that untouched cells are recognisable.
  void Pattern() {
    for (int i = 0; i < 4000; i += 2) {
      colour.Write(static_cast<std::uint16_t>(i), static_cast<std::uint8_t>('a' + (i / 2) % 26));
      colour.Write(static_cast<std::uint16_t>(i + 1), 0x07);
    }
  }
  std::vector<std::uint8_t> Snapshot(const pc::VideoSegment& s) { return {s.Data(), s.Data() + 65536}; }
  // Offsets where two snapshots differ.
  static std::vector<int> Changed(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::vector<int> offsets;
    for (int i = 0; i < 65536; ++i) {
      if (a[static_cast<std::size_t>(i)] != b[static_cast<std::size_t>(i)]) offsets.push_back(i);
    }
    return offsets;
  }
  static std::vector<int> Cells(std::initializer_list<std::pair<int, int>> cells, int columns = 80) {
    std::vector<int> offsets;
    for (auto [row, column] : cells) {
      const int offset = static_cast<int>(testing_support::CellOffset(row, column, columns));
      offsets.push_back(offset);
      offsets.push_back(offset + 1);
    }
    std::sort(offsets.begin(), offsets.end());
    return offsets;
  }
};

TEST_F(VideoTest, QprintWritesCharactersAndAttributeAndWrapsLinearly) {
  Pattern();
  const auto before = Snapshot(colour);
  QPRINT(machine, 1, 79, "xyz", 0x1F4);
  EXPECT_EQ(Changed(before, Snapshot(colour)), Cells({{1, 79}, {1, 80}, {2, 1}}));
  EXPECT_EQ(Text(1, 79, 80), "xy");
  EXPECT_EQ(Char(2, 1), 'z');
  EXPECT_EQ(Attr(2, 1), 0xF4);  // only the low 8 bits
  EXPECT_TRUE(machine.InterruptsEnabled());
}

TEST_F(VideoTest, ControlCodesAreStoredAsCharacters) {
  QPRINT(machine, 3, 3, std::string("\x00\x07\x0d\x1b", 4), 7);
  EXPECT_EQ(Text(3, 3, 6), std::string("\x00\x07\x0d\x1b", 4));
}

TEST_F(VideoTest, AnEmptyTextTouchesNothing) {
  const auto queries = machine.BiosQueries();
  QPRINT(machine, 1, 1, "", 7);
  QPRINTC(machine, 1, 1, 80, "", 7);
  EXPECT_EQ(machine.BiosQueries(), queries);
  EXPECT_EQ(machine.GetClock().Now(), 0);
  EXPECT_EQ(machine.VideoChangeCount(), 0u);
}

TEST_F(VideoTest, AdapterAndColumnsComeFromTheVideoModeOnEveryCall) {
  struct Case {
    std::uint8_t mode, columns;
    std::uint16_t segment;
    int offset;  // of row 2, column 3
  };
  const Case cases[] = {{3, 80, kColorSegment, 164}, {7, 80, kMonoSegment, 164}, {1, 40, kColorSegment, 84}};
  for (const Case& c : cases) {
    testing_support::TestMachine m;
    m.machine.SetVideoMode({c.mode, c.columns});
    QPRINT(m.machine, 2, 3, "Q", 0x70);
    const auto& other = m.machine.Segment(c.segment == kColorSegment ? kMonoSegment : kColorSegment);
    EXPECT_EQ(m.machine.Segment(c.segment).Read(static_cast<std::uint16_t>(c.offset)), 'Q') << int(c.mode);
    EXPECT_EQ(m.machine.Segment(c.segment).Read(static_cast<std::uint16_t>(c.offset + 1)), 0x70);
    EXPECT_EQ(other.Changes(), 0u) << int(c.mode);
  }
}

TEST_F(VideoTest, AddressesWrapInsideTheSegment) {
  // Row 820 starts at 819 x 160 = 131040, which is 65504 modulo 65536.
  QPRINT(machine, 820, 1, std::string(20, 'w'), 0x07);
  EXPECT_EQ(colour.Read(65504), 'w');
  EXPECT_EQ(colour.Read(65534), 'w');
  EXPECT_EQ(colour.Read(0), 'w');  // the 17th character wrapped to offset 0
  EXPECT_EQ(colour.Read(6), 'w');
  EXPECT_EQ(colour.Read(8), 0);
  QFILL(machine, 410, 1, 2, 1, 'f', 0x07);  // second row lands past 65535
  EXPECT_EQ(colour.Read(static_cast<std::uint16_t>(409 * 160)), 'f');
  EXPECT_EQ(colour.Read(static_cast<std::uint16_t>(410 * 160)), 'f');
}

TEST_F(VideoTest, QprintcCentresOnTheMidpointTakenModulo256) {
  struct Case {
    int left, right;
    std::string text;
    int first_column;
  };
  const Case cases[] = {
      {1, 80, "Colors", 37}, {1, 80, "x", 40}, {10, 20, std::string(20, 't'), 5},
      {10, 50, std::string(27, 'c'), 17}, {10, 50, "ab", 29}, {200, 100, "m", 22},  // (300 mod 256) / 2
      {0x10A, 0x150, "m", 45},  // only the low 8 bits: (10 + 80) / 2
  };
  for (const Case& c : cases) {
    testing_support::TestMachine m;
    QPRINTC(m.machine, 5, static_cast<std::int16_t>(c.left), static_cast<std::int16_t>(c.right), c.text, 0x0F);
    const int last = c.first_column + static_cast<int>(c.text.size()) - 1;
    EXPECT_EQ(m.Text(5, c.first_column, last), c.text) << c.left << ".." << c.right;
    EXPECT_EQ(m.Char(5, c.first_column - 1), 0) << c.left << ".." << c.right;
    EXPECT_EQ(m.Char(5, last + 1), 0) << c.left << ".." << c.right;
  }
}

TEST_F(VideoTest, QfillChangesExactlyItsRectangle) {
  Pattern();
  const auto before = Snapshot(colour);
  QFILL(machine, 5, 10, 3, 4, 32, 0x70);
  std::vector<int> expected;
  for (int row = 5; row <= 7; ++row) {
    for (int column = 10; column <= 13; ++column) {
      for (int offset : Cells({{row, column}})) expected.push_back(offset);
      EXPECT_EQ(Char(row, column), ' ');
      EXPECT_EQ(Attr(row, column), 0x70);
    }
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Changed(before, Snapshot(colour)), expected);

  const auto one = Snapshot(colour);
  QFILL(machine, 1, 1, 1, 1, 0x141, 0x10F);
  EXPECT_EQ(Changed(one, Snapshot(colour)), Cells({{1, 1}}));
  EXPECT_EQ(Char(1, 1), 0x41);
  EXPECT_EQ(Attr(1, 1), 0x0F);
}

TEST_F(VideoTest, RectangleRowsAre160BytesApartWhateverTheColumnCount) {
  machine.SetVideoMode({1, 40});
  QFILL(machine, 2, 3, 2, 1, 'r', 0x07);
  EXPECT_EQ(colour.Read(84), 'r');        // (1 x 40 + 2) x 2
  EXPECT_EQ(colour.Read(84 + 160), 'r');  // the next row 160 bytes on
}

TEST_F(VideoTest, QattrKeepsTheCharacters) {
  Pattern();
  const std::string row_before = Text(3, 1, 80);
  QATTR(machine, 3, 5, 1, 10, 0x1E);
  EXPECT_EQ(Text(3, 1, 80), row_before);
  EXPECT_TRUE(AllAttr(3, 5, 14, 0x1E));
  EXPECT_EQ(Attr(3, 4), 0x07);
  EXPECT_EQ(Attr(3, 15), 0x07);
}

TEST_F(VideoTest, SaveAndRestoreARegion) {
  Pattern();
  QPRINT(machine, 4, 8, "A", 0x70);
  QPRINT(machine, 4, 9, " ", 0x9F);
  const auto original = Snapshot(colour);
  std::vector<std::int16_t> buffer(463, 0x5555);
  QSAVE(machine, 4, 8, 11, 42, std::span(buffer));
  EXPECT_EQ(static_cast<std::uint16_t>(buffer[0]), 0x7041);
  EXPECT_LT(buffer[1], 0);  // a blinking attribute reads negative
  EXPECT_EQ(buffer[462], 0x5555);  // the element after the region is untouched

  QFILL(machine, 1, 1, 25, 80, '#', 0x4E);
  QREST(machine, 4, 8, 11, 42, std::span<const std::int16_t>(buffer));
  const auto restored = Snapshot(colour);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const bool inside = row >= 4 && row <= 14 && column >= 8 && column <= 49;
      const std::size_t offset = testing_support::CellOffset(row, column);
      if (inside) {
        EXPECT_EQ(restored[offset], original[offset]) << row << "," << column;
        EXPECT_EQ(restored[offset + 1], original[offset + 1]) << row << "," << column;
      } else {
        EXPECT_EQ(restored[offset], '#') << row << "," << column;
      }
    }
  }
}

TEST_F(VideoTest, ARegionRestoredElsewherePaintsTheSameCellsThere) {
  Pattern();
  std::array<std::int16_t, 6> buffer{};
  QSAVE(machine, 1, 1, 2, 3, std::span(buffer));
  QREST(machine, 10, 20, 2, 3, std::span<const std::int16_t>(buffer));
  EXPECT_EQ(Text(10, 20, 22), Text(1, 1, 3));
  EXPECT_EQ(Text(11, 20, 22), Text(2, 1, 3));
}

TEST_F(VideoTest, SaveAndRestoreNeverPassTheEndOfTheBuffer) {
  std::array<std::int16_t, 8> storage{};
  storage.fill(0x1111);
  QSAVE(machine, 1, 1, 10, 10, std::span(storage).first(4));
  EXPECT_EQ(storage[4], 0x1111);
  QREST(machine, 1, 1, 10, 10, std::span<const std::int16_t>(storage).first(4));
  EXPECT_EQ(Attr(1, 5), 0);
}

TEST_F(VideoTest, EveryAccessWaitsForAFreshRetrace) {
  // The colour adapter lets one access through per displayed line: 200 a frame.
  QFILL(machine, 1, 1, 1, 200, ' ', 7);
  EXPECT_EQ(machine.GetClock().Now(), 199 * 63'695 + 44'698);
  QFILL(machine, 1, 1, 1, 1, ' ', 7);  // the 201st waits for the next frame
  EXPECT_EQ(machine.GetClock().Now(), 262 * 63'695 + 44'698);

  testing_support::TestMachine m;
  m.machine.SetVideoMode(pc::kMonochromeText);
  QPRINT(m.machine, 1, 1, "ab", 7);  // one per monochrome line, at its sync pulse
  EXPECT_EQ(m.machine.GetClock().Now(), 54'254 + 54'254 - 8'300);
}

TEST_F(VideoTest, TheDisplayIsRefreshedAtTheScreensPaceWhileARoutineDraws) {
  // 2000 cells take ten colour frames: the display is shown once a frame.
  QFILL(machine, 1, 1, 25, 80, 'x', 0x1F);
  EXPECT_GE(backend.Presents(), 9);
  EXPECT_LE(backend.Presents(), 11);
}

TEST_F(VideoTest, ABusyDisplayGetsTheHeldChangesInOneFrameAndThePaceIsKept) {
  testing_support::TestMachine fast;
  QFILL(fast.machine, 1, 1, 25, 80, 'x', 0x1F);
  fast.machine.ShowFrame();

  backend.Busy(true);
  QFILL(machine, 1, 1, 25, 80, 'x', 0x1F);
  machine.ShowFrame();
  EXPECT_EQ(backend.Presents(), 0);
  // The PC drew at its own pace all the same, waiting for real time each frame.
  EXPECT_EQ(machine.GetClock().Now(), fast.machine.GetClock().Now());
  EXPECT_EQ(backend.Fake().CatchUps(), fast.backend.Fake().CatchUps());
  EXPECT_GE(backend.Fake().CatchUps(), 9);

  backend.Busy(false);
  machine.ShowFrame();
  EXPECT_EQ(backend.Presents(), 1);
  EXPECT_EQ(backend.Shown()[0], 'x');
  EXPECT_EQ(backend.Shown()[pc::kScreenBytes - 1], 0x1F);
  machine.ShowFrame();  // nothing new
  EXPECT_EQ(backend.Presents(), 1);
}

}  // namespace
}  // namespace video
