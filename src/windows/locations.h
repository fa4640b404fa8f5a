#pragma once
// Where each check point of the window stack stands (see shell/locations.h):
// OpenWindow 5010-5081, DrawFrame 5301-5310, TitleWindow 5410, CloseWindow
// 5510-5530, the window texts 5610-5630.

namespace windows::location {

inline constexpr int kSavedRegion = 5010;
inline constexpr int kRefusals = 5020;
inline constexpr int kCountWindow = 5030;
inline constexpr int kNextSlice = 5040;
inline constexpr int kRecordWindow = 5050;
inline constexpr int kSaveRegion = 5060;
inline constexpr int kDrawWindow = 5070;
inline constexpr int kGrowthStep = 5071;
inline constexpr int kShadow = 5080;
inline constexpr int kShadowBottom = 5081;

constexpr int FramePart(int part) { return 5300 + part; }  // 1 to 9: corners, sides, inside
inline constexpr int kBlankRectangle = 5310;

inline constexpr int kTitle = 5410;

inline constexpr int kCheckStack = 5510;
inline constexpr int kRestoreRegion = 5520;
inline constexpr int kPopWindow = 5530;

inline constexpr int kPrintInWindow = 5610;
inline constexpr int kPrintInWindowAt = 5620;
inline constexpr int kClearWindow = 5630;

}  // namespace windows::location
