#pragma once
// The colours the colour selection takes, once rounded: foregrounds 0 to 31
// (16 to 31 blink), backgrounds 0 to 15 (8 to 15 show as 0 to 7). Whatever
// checks a colour before it is selected asks here, and says it in these words.

#include <string_view>

namespace console {

inline constexpr int kLastForeground = 31;
inline constexpr int kLastBackground = 15;

constexpr bool SelectableForeground(int colour) { return colour >= 0 && colour <= kLastForeground; }
constexpr bool SelectableBackground(int colour) { return colour >= 0 && colour <= kLastBackground; }

// The colour a selectable one shows as: a foreground without its blink, a
// background without its bright bit, which the attribute has no room for.
constexpr int ShownForeground(int colour) { return colour % 16; }
constexpr int ShownBackground(int colour) { return colour % 8; }

// Both ranges, and each on its own.
inline constexpr std::string_view kColorRanges = "foregrounds go from 0 to 31, backgrounds from 0 to 15";
inline constexpr std::string_view kForegroundRange = kColorRanges.substr(0, kColorRanges.find(", "));
inline constexpr std::string_view kBackgroundRange = kColorRanges.substr(kColorRanges.find(", ") + 2);

}  // namespace console
