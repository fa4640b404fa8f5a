#include <optional>

#include "windows/locations.h"
#include "windows/window_stack.h"

namespace windows {

namespace {

enum class Along { kLeft, kCentre, kRight };

struct Placement {
  bool bottom;  // else the top frame line
  Along along;
};

std::optional<Placement> PlacementOf(std::int16_t position) {
  switch (TitlePosition{position}) {
    case TitlePosition::kTopLeft: return Placement{false, Along::kLeft};
    case TitlePosition::kTopCentre: return Placement{false, Along::kCentre};
    case TitlePosition::kTopRight: return Placement{false, Along::kRight};
    case TitlePosition::kBottomLeft: return Placement{true, Along::kLeft};
    case TitlePosition::kBottomCentre: return Placement{true, Along::kCentre};
    case TitlePosition::kBottomRight: return Placement{true, Along::kRight};
  }
  return std::nullopt;
}

}  // namespace

void WindowStack::TitleWindow(std::int16_t position, std::string_view title) {
  const std::optional<WindowRecord> top = TopWindow();
  const std::optional<Placement> placement = PlacementOf(position);
  if (!top || !placement || title.empty()) return;
  const Rect& w = top->rect;
  const int row = placement->bottom ? w.top + w.height - 1 : w.top;
  const int len = static_cast<int>(title.size());
  console_.CheckPoint(location::kTitle);
  switch (placement->along) {
    case Along::kLeft:
      Text(row, w.left + 2, title, top->attribute);
      break;
    case Along::kCentre:
      CentredText(row, w.left, w.left + w.width - 1, title, top->attribute);
      break;
    case Along::kRight:
      Text(row, w.left + w.width - len - 2, title, top->attribute);
      break;
  }
}

}  // namespace windows
