#include "pc/palette.h"

namespace pc {

namespace {

constexpr std::uint32_t kRgb[kPaletteColours] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// v^(1/5) for v in (0, 1], by Newton's steps from above: the program links
// no maths library for one power.
double FifthRoot(double v) {
  double y = 1.0;
  for (int step = 0; step < 100; ++step) {
    const double y4 = y * y * y * y;
    const double next = (4.0 * y + v / y4) / 5.0;
    if (next >= y) break;  // from above the steps only fall, until rounding stops them
    y = next;
  }
  return y;
}

// An sRGB channel 0-255 as linear light 0-1.
double Linear(std::uint32_t channel) {
  const double c = static_cast<double>(channel) / 255.0;
  if (c <= 0.04045) return c / 12.92;
  const double t = (c + 0.055) / 1.055;
  // t^2.4 = t^2 * (t^2)^(1/5)
  return t * t * FifthRoot(t * t);
}

double Luminance(std::uint32_t rgb) {
  return 0.2126 * Linear(rgb >> 16) + 0.7152 * Linear((rgb >> 8) & 0xFF) + 0.0722 * Linear(rgb & 0xFF);
}

}  // namespace

std::uint32_t PaletteRgb(int colour) { return kRgb[colour & (kPaletteColours - 1)]; }

double ContrastRatio(int foreground, int background) {
  const double a = Luminance(PaletteRgb(foreground));
  const double b = Luminance(PaletteRgb(background));
  return a > b ? (a + 0.05) / (b + 0.05) : (b + 0.05) / (a + 0.05);
}

}  // namespace pc
