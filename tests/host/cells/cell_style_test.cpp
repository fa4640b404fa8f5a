#include "host/cells/cell_style.h"

#include <gtest/gtest.h>

#include <string>

namespace host::cells {
namespace {

CellStyle Style(int fg, int bg) {
  CellStyle s;
  s.foreground = fg;
  s.background = bg;
  return s;
}

TEST(CellStyle, PcColoursOnSixteenAndEightColourTerminals) {
  struct Case {
    std::uint8_t attribute;
    int colors;
    CellStyle style;
  };
  CellStyle bright_white_on_blue = Style(15, 4);
  CellStyle bold_white_on_blue = Style(7, 4);
  bold_white_on_blue.bold = true;
  CellStyle blinking_red = Style(1, 0);
  blinking_red.blink = true;
  const Case cases[] = {
      {0x07, 16, Style(7, 0)},
      {0x01, 16, Style(4, 0)},   // blue
      {0x04, 16, Style(1, 0)},   // red
      {0x06, 16, Style(3, 0)},   // brown
      {0x03, 16, Style(6, 0)},   // cyan
      {0x0E, 16, Style(11, 0)},  // yellow is bright brown
      {0x1F, 16, bright_white_on_blue},
      {0x1F, 8, bold_white_on_blue},
      {0x84, 16, blinking_red},
      {0x70, 16, Style(0, 7)},
  };
  for (const Case& c : cases) EXPECT_EQ(ColorCellStyle(c.attribute, c.colors), c.style) << int(c.attribute);
}

TEST(CellStyle, MonochromeDisplay) {
  struct Case {
    std::uint8_t attribute;
    bool invisible, reverse, underline, bold, blink;
  };
  const Case cases[] = {
      {0x00, true, false, false, false, false},  {0x08, true, false, false, true, false},
      {0x70, false, true, false, false, false},  {0x01, false, false, true, false, false},
      {0x09, false, false, true, true, false},   {0x07, false, false, false, false, false},
      {0x0F, false, false, false, true, false},  {0x87, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    const CellStyle s = MonoCellStyle(c.attribute);
    EXPECT_EQ(s.invisible, c.invisible) << int(c.attribute);
    EXPECT_EQ(s.reverse, c.reverse) << int(c.attribute);
    EXPECT_EQ(s.underline, c.underline) << int(c.attribute);
    EXPECT_EQ(s.bold, c.bold) << int(c.attribute);
    EXPECT_EQ(s.blink, c.blink) << int(c.attribute);
  }
}

// Every foreground 0-15 on every background 0-15, as the program's colour
// pairs make them (foreground + 16 x background), against the adapter's
// rule: black on black is blank, black on 7 is reverse video and black on
// any other background plain; foreground 1 (and 9) is underlined on every
// background; the other foregrounds are plain. An upper-case letter is
// intense (foregrounds 8-15); backgrounds 8-15 are 0-7 blinking.
TEST(CellStyle, MonochromeAdapterOverAllSixteenBySixteenPairs) {
  // Per background, per foreground: '.' blank, 'r' reverse, 'u' underlined, 'n' plain.
  const char* const looks[16] = {
      ".unnnnnn.UNNNNNN",  // 0
      "nunnnnnnNUNNNNNN",  // 1
      "nunnnnnnNUNNNNNN",  // 2
      "nunnnnnnNUNNNNNN",  // 3
      "nunnnnnnNUNNNNNN",  // 4
      "nunnnnnnNUNNNNNN",  // 5
      "nunnnnnnNUNNNNNN",  // 6
      "runnnnnnRUNNNNNN",  // 7
      ".unnnnnn.UNNNNNN",  // 8
      "nunnnnnnNUNNNNNN",  // 9
      "nunnnnnnNUNNNNNN",  // 10
      "nunnnnnnNUNNNNNN",  // 11
      "nunnnnnnNUNNNNNN",  // 12
      "nunnnnnnNUNNNNNN",  // 13
      "nunnnnnnNUNNNNNN",  // 14
      "runnnnnnRUNNNNNN",  // 15
  };
  for (int bg = 0; bg < 16; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      const auto attribute = static_cast<std::uint8_t>(fg + 16 * bg);
      const CellStyle s = MonoCellStyle(attribute);
      const char look = looks[bg][fg];
      const char kind = static_cast<char>(look | 0x20);  // lower case
      const std::string pair = std::to_string(fg) + " on " + std::to_string(bg);
      EXPECT_EQ(s.invisible, kind == '.') << pair;
      EXPECT_EQ(s.reverse, kind == 'r') << pair;
      EXPECT_EQ(s.underline, kind == 'u') << pair;
      if (kind != '.') {  // a blank shows no intensity
        EXPECT_EQ(s.bold, look != kind) << pair;
      }
      EXPECT_EQ(s.blink, bg >= 8) << pair;
    }
  }
}

}  // namespace
}  // namespace host::cells
