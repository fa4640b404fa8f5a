#pragma once
// Names for what the window operations' small numbers mean. The operations
// take plain 16-bit numbers, where every number has a meaning; these names
// are what the program passes, each of its own type, so that a shadow side
// cannot stand where a growth belongs.

#include <cstdint>

namespace windows {

// A rectangle of the screen: top row, left column, height and width.
struct Rect {
  int top, left, height, width;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Any other number draws no frame: a blank rectangle.
enum class FrameStyle : std::int16_t {
  kNone = 0,
  kSingle = 1,             // single lines
  kDouble = 2,             // double lines
  kDoubleSides = 3,        // double sides, single top and bottom
  kDoubleTopBottom = 4,    // single sides, double top and bottom
  kDoubleArrowCorner = 5,  // double, character 17 at the top left
};

// Any other number: no shadow.
enum class ShadowSide : std::int16_t { kNone = 0, kLeft = 1, kRight = 2 };

// Any other number: drawn at once.
enum class Growth : std::int16_t { kAtOnce = 0, kFromCentre = 1 };

// Where a caption goes on the top window's frame; any other number writes none.
enum class TitlePosition : std::int16_t {
  kTopLeft = 1,
  kTopCentre = 2,
  kTopRight = 3,
  kBottomLeft = 4,
  kBottomCentre = 5,
  kBottomRight = 6,
};

// A window to open: its rectangle, frame included, its attribute, and how it
// is framed, shadowed and drawn.
struct WindowShape {
  std::int16_t top, left, height, width;
  std::int16_t attribute;
  FrameStyle frame;
  ShadowSide shadow = ShadowSide::kNone;
  Growth growth = Growth::kAtOnce;
};

// The number an operation takes for a name.
template <typename Named>
constexpr std::int16_t Number(Named named) {
  return static_cast<std::int16_t>(named);
}

}  // namespace windows
