#include "host/cells/palette.h"

#include <gtest/gtest.h>

namespace host::cells {
namespace {

TEST(Palette, ThePcsOwnColoursOnA256ColourTerminal) {
  // ANSI number, the PC's colour, and the nearest of the cube and grey ramp.
  struct Case {
    int ansi;
    std::uint32_t rgb;
    int index;
  };
  const Case cases[] = {
      {0, 0x000000, 16},  {4, 0x0000AA, 19},   {2, 0x00AA00, 34},   {6, 0x00AAAA, 37},
      {1, 0xAA0000, 124}, {5, 0xAA00AA, 127},  {3, 0xAA5500, 130},  {7, 0xAAAAAA, 248},
      {8, 0x555555, 240}, {12, 0x5555FF, 63},  {10, 0x55FF55, 83},  {14, 0x55FFFF, 87},
      {9, 0xFF5555, 203}, {13, 0xFF55FF, 207}, {11, 0xFFFF55, 227}, {15, 0xFFFFFF, 231},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PcRgb(c.ansi), c.rgb) << c.ansi;
    EXPECT_EQ(PcIndex256(c.ansi), c.index) << c.ansi;
  }
}

}  // namespace
}  // namespace host::cells
