// The PC's palette and the contrast of text in one of its colours on another.

#include "pc/palette.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(Palette, ColoursAreNumberedAsThePcNumbersThem) {
  // Blue is 1 and red 4 on the PC, brown is dimmed yellow, 8 is dark grey.
  struct Case {
    int colour;
    std::uint32_t rgb;
  };
  const Case cases[] = {{0, 0x000000}, {1, 0x0000AA}, {4, 0xAA0000}, {6, 0xAA5500},
                        {7, 0xAAAAAA}, {8, 0x555555}, {9, 0x5555FF}, {15, 0xFFFFFF}};
  for (const Case& c : cases) EXPECT_EQ(PaletteRgb(c.colour), c.rgb) << c.colour;
}

TEST(Palette, ContrastRatiosWorkedOutByHand) {
  // A channel of 0xAA is 0.40198 in linear light, 0x55 0.09084, 0xFF 1; the
  // luminance weighs red, green and blue 0.2126, 0.7152 and 0.0722. So blue
  // (0000AA) is 0.02902, light grey 0.40198, dark grey 0.09084, red 0.08546.
  struct Case {
    int foreground, background;
    double ratio;
  };
  const Case cases[] = {
      {15, 0, 21.0},     // (1 + 0.05) / (0 + 0.05)
      {0, 15, 21.0},     // the same either way round
      {0, 0, 1.0},       // a colour on itself
      {1, 1, 1.0},
      {7, 1, 5.7196},    // 0.45198 / 0.07902
      {8, 0, 2.8168},    // 0.14084 / 0.05
      {4, 0, 2.7092},    // 0.13546 / 0.05
      {15, 1, 13.2873},  // 1.05 / 0.07902
      {9, 1, 2.6130},    // light blue: 0.2126 * 0.09084 + 0.7152 * 0.09084 + 0.0722 = 0.15648
      {13, 4, 2.9512},   // just below 3
      {0, 2, 6.7499},    // just below a half-tenth: 0.7152 * 0.40198 = 0.28750
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ContrastRatio(c.foreground, c.background), c.ratio, 0.00005) << c.foreground << " on " << c.background;
  }
}

TEST(Palette, EveryPairReadsAsItsReverseAndOnlyAColourOnItselfIsOneToOne) {
  for (int foreground = 0; foreground < kPaletteColours; ++foreground) {
    for (int background = 0; background < kPaletteColours; ++background) {
      const double ratio = ContrastRatio(foreground, background);
      EXPECT_DOUBLE_EQ(ratio, ContrastRatio(background, foreground)) << foreground << " on " << background;
      EXPECT_GE(ratio, 1.0);
      EXPECT_LE(ratio, 21.0 + 1e-12);
      // Two different colours of the palette never have the same luminance.
      if (foreground != background) {
        EXPECT_GT(ratio, 1.005) << foreground << " on " << background;
      }
    }
  }
}

}  // namespace
}  // namespace pc
