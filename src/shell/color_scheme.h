#pragma once

#include <array>

#include "console/color_range.h"
#include "text/numbers.h"

namespace shell {

// The pair the status line, the entry and F3's screen are drawn in: bright
// white on black.
inline constexpr int kBrightWhite = 15;
inline constexpr int kBlack = 0;

// The six colour values, kept exactly as read or typed; in this order in the
// configuration file and in the typed line.
struct ColorScheme {
  float TitleFg = 0, TitleBg = 0, ValueFg = 0, ValueBg = 0, LabelFg = 0, LabelBg = 0;

  static constexpr int kValues = 6;
  // The even places hold foregrounds, the odd ones backgrounds.
  static constexpr bool IsForeground(int i) { return i % 2 == 0; }
  // Whether the colour selection takes `value` in place `i`.
  static bool Selectable(int i, float value) {
    const auto colour = text::RoundToInteger(value);
    return colour && (IsForeground(i) ? console::SelectableForeground(*colour) : console::SelectableBackground(*colour));
  }
  // The six values in their order.
  std::array<float, kValues> Values() const { return {TitleFg, TitleBg, ValueFg, ValueBg, LabelFg, LabelBg}; }
  float& operator[](int i) { return const_cast<float&>(static_cast<const ColorScheme&>(*this)[i]); }
  const float& operator[](int i) const {
    switch (i) {
      case 0: return TitleFg;
      case 1: return TitleBg;
      case 2: return ValueFg;
      case 3: return ValueBg;
      case 4: return LabelFg;
      default: return LabelBg;
    }
  }
};

}  // namespace shell
