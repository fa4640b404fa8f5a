#pragma once
// A colour as a terminal is asked for it: its own default, one of its
// numbered colours, or an exact RGB value. Four bytes, as an int was: a cell
// holds two, and a screen of cells is kept twice.

#include <cstdint>
#include <string>

namespace host::cells {

class Colour {
 public:
  // The terminal's default.
  constexpr Colour() = default;
  // The terminal's colour `number`: an ANSI colour, or one of 256.
  static constexpr Colour Indexed(int number) {
    return Colour(kIndexed | (static_cast<std::uint32_t>(number) & kValue));
  }
  // 0xRRGGBB.
  static constexpr Colour Rgb(std::uint32_t rgb) { return Colour(kRgb | (rgb & kValue)); }

  constexpr bool IsDefault() const { return (bits_ & kKind) == 0; }
  constexpr bool IsIndexed() const { return (bits_ & kKind) == kIndexed; }
  constexpr bool IsRgb() const { return (bits_ & kKind) == kRgb; }
  // The number of an indexed colour, the 0xRRGGBB of an RGB one.
  constexpr int Index() const { return static_cast<int>(bits_ & kValue); }
  constexpr std::uint32_t RgbValue() const { return bits_ & kValue; }

  friend constexpr bool operator==(Colour, Colour) = default;

 private:
  static constexpr std::uint32_t kValue = 0x00FFFFFF;
  static constexpr std::uint32_t kKind = 0xFF000000;
  static constexpr std::uint32_t kIndexed = 0x01000000;
  static constexpr std::uint32_t kRgb = 0x02000000;
  constexpr explicit Colour(std::uint32_t bits) : bits_(bits) {}
  std::uint32_t bits_ = 0;
};

// The SGR sequence that selects 0xRRGGBB as the foreground or the
// background, in the ISO 8613-6 form with semicolons that the terminals
// announcing direct colour read: ESC [ 38 ; 2 ; R ; G ; B m, 48 for the
// background.
std::string DirectColourSgr(bool foreground, std::uint32_t rgb);

}  // namespace host::cells
