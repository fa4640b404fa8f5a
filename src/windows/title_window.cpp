#include "windows/locations.h"
#include "windows/window_stack.h"

namespace windows {

namespace {

enum class Along { kLeft, kCentre, kRight };

struct Placement {
  TitlePosition position;
  bool bottom;  // else the top frame line
  Along along;
};

constexpr Placement kPlacements[] = {
    {TitlePosition::kTopLeft, false, Along::kLeft},      {TitlePosition::kTopCentre, false, Along::kCentre},
    {TitlePosition::kTopRight, false, Along::kRight},    {TitlePosition::kBottomLeft, true, Along::kLeft},
    {TitlePosition::kBottomCentre, true, Along::kCentre}, {TitlePosition::kBottomRight, true, Along::kRight},
};

// Nothing for a number that names no position.
const Placement* PlacementOf(std::int16_t position) {
  for (const Placement& placement : kPlacements) {
    if (placement.position == TitlePosition{position}) return &placement;
  }
  return nullptr;
}

}  // namespace

void WindowStack::TitleWindow(std::int16_t position, std::string_view title) {
  const WindowRecord window = TopWindow();
  const Placement* placement = PlacementOf(position);
  if (window.number == 0 || !placement || title.empty()) return;
  const Rect& w = window.rect;
  const int row = placement->bottom ? w.top + w.height - 1 : w.top;
  const int len = static_cast<int>(title.size());
  console_.CheckPoint(location::kTitle);
  switch (placement->along) {
    case Along::kLeft:
      Text(row, w.left + 2, title, window.attribute);
      break;
    case Along::kCentre:
      CentredText(row, w.left, w.left + w.width - 1, title, window.attribute);
      break;
    case Along::kRight:
      Text(row, w.left + w.width - len - 2, title, window.attribute);
      break;
  }
}

}  // namespace windows
