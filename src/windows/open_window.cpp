#include <cstdint>

#include "text/numbers.h"
#include "windows/locations.h"
#include "windows/window_stack.h"

namespace windows {

void WindowStack::OpenWindow(std::int16_t top, std::int16_t left, std::int16_t height, std::int16_t width,
                             std::int16_t attribute, std::int16_t frame, std::int16_t shadow,
                             std::int16_t explode) {
  console_.CheckPoint(location::kSavedRegion);
  const Rect window{top, left, height, width};
  const Rect region = SavedRegion(window, ShadowSide{shadow});
  console_.CheckPoint(location::kRefusals);
  // Refused, rather than saved into cells that are not there: the stack is
  // full, the window has no cells, or its cells would run past SaveBuffer.
  const int n = Count() + 1;
  if (n > data_.MaxWindows || region.height < 1 || region.width < 1 ||
      static_cast<std::size_t>(n + 1) >= data_.WinBufPos.size()) {
    return;
  }
  // 16-bit sides multiply past int: count the cells in 64 bits.
  const std::int64_t cells = std::int64_t{region.height} * region.width;
  const float start = data_.WinBufPos[static_cast<std::size_t>(n)];
  if (text::RoundHalfEven(start) + static_cast<double>(cells) - 1 > text::RoundHalfEven(data_.SaveBufferSize)) {
    return;
  }
  const std::int64_t size = 2 * cells;
  console_.CheckPoint(location::kCountWindow);
  data_.WindowCount = static_cast<float>(n);
  console_.CheckPoint(location::kNextSlice);
  const auto i = static_cast<std::size_t>(n);
  data_.WinBufPos[i + 1] = start + static_cast<float>(size) + 1;
  console_.CheckPoint(location::kRecordWindow);
  data_.WinTop[i] = top;
  data_.WinLeft[i] = left;
  data_.WinHeight[i] = height;
  data_.WinWidth[i] = width;
  data_.WinAttr[i] = attribute;
  data_.WinFrame[i] = frame;
  data_.WinShadow[i] = shadow;
  console_.CheckPoint(location::kSaveRegion);
  SaveRegion(region, Index(start));
  console_.CheckPoint(location::kDrawWindow);
  if (Growth{explode} == Growth::kFromCentre) {
    for (const Rect& step : GrowthSteps(window)) {
      console_.CheckPoint(location::kGrowthStep);
      DrawFrame(static_cast<std::int16_t>(step.top), static_cast<std::int16_t>(step.left),
                static_cast<std::int16_t>(step.height), static_cast<std::int16_t>(step.width), attribute, frame);
    }
  } else {
    DrawFrame(top, left, height, width, attribute, frame);
  }
  console_.CheckPoint(location::kShadow);
  if (ShadowSide{shadow} == ShadowSide::kLeft) {
    Fill(top + 1, left - 2, height - 1, 2, kBlank, 0);
    console_.CheckPoint(location::kShadowBottom);
    Fill(top + height, left - 2, 1, width, kBlank, 0);
  } else if (ShadowSide{shadow} == ShadowSide::kRight) {
    Fill(top + 1, left + width, height - 1, 2, kBlank, 0);
    console_.CheckPoint(location::kShadowBottom);
    Fill(top + height, left + 2, 1, width, kBlank, 0);
  }
}

}  // namespace windows
