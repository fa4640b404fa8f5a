#pragma once
// The PC's 16 colours as its colour display shows them, and how well text in
// one reads on another.

#include <cstdint>

namespace pc {

inline constexpr int kPaletteColours = 16;

// The colour `colour` (0-15, numbered as the PC numbers them: 1 blue, 4 red,
// 6 brown, 8 dark grey) as 0xRRGGBB.
std::uint32_t PaletteRgb(int colour);

// The contrast of text in `foreground` on `background` (both 0-15), the ratio
// used for text on a background: (lighter + 0.05) / (darker + 0.05) of the
// two colours' relative luminance. 1 for a colour on itself, 21 for white on
// black.
double ContrastRatio(int foreground, int background);

}  // namespace pc
