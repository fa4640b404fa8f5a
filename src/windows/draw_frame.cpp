#include <array>
#include <cstdint>

#include "windows/locations.h"
#include "windows/window_stack.h"

namespace windows {

namespace {

// Per style: top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
constexpr std::array<std::array<std::uint8_t, 8>, 5> FrameChars{{
    {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9},
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC},
    {0xD6, 0xC4, 0xB7, 0xBA, 0xBA, 0xD3, 0xC4, 0xBD},
    {0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE},
    {0x11, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC},
}};

std::string_view One(const std::uint8_t& code) { return {reinterpret_cast<const char*>(&code), 1}; }

}  // namespace

void WindowStack::DrawFrame(std::int16_t top, std::int16_t left, std::int16_t height, std::int16_t width,
                            std::int16_t attribute, std::int16_t style) {
  if (height <= 2 || width <= 2) return;
  if (style < Number(FrameStyle::kSingle) || style > Number(FrameStyle::kDoubleArrowCorner)) {
    console_.CheckPoint(location::kBlankRectangle);
    Fill(top, left, height, width, kBlank, attribute);
    return;
  }
  const auto& c = FrameChars[static_cast<std::size_t>(style - 1)];
  const int bottom = top + height - 1;
  const int right = left + width - 1;
  console_.CheckPoint(location::FramePart(1));
  Text(top, left, One(c[0]), attribute);
  console_.CheckPoint(location::FramePart(2));
  Fill(top, left + 1, 1, width - 2, c[1], attribute);
  console_.CheckPoint(location::FramePart(3));
  Text(top, right, One(c[2]), attribute);
  console_.CheckPoint(location::FramePart(4));
  Fill(top + 1, left, height - 2, 1, c[3], attribute);
  console_.CheckPoint(location::FramePart(5));
  Fill(top + 1, right, height - 2, 1, c[4], attribute);
  console_.CheckPoint(location::FramePart(6));
  Text(bottom, left, One(c[5]), attribute);
  console_.CheckPoint(location::FramePart(7));
  Fill(bottom, left + 1, 1, width - 2, c[6], attribute);
  console_.CheckPoint(location::FramePart(8));
  Text(bottom, right, One(c[7]), attribute);
  console_.CheckPoint(location::FramePart(9));
  Fill(top + 1, left + 1, height - 2, width - 2, kBlank, attribute);
}

}  // namespace windows
