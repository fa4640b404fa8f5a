#include "host/cells/cp437.h"

#include <array>

namespace host::cells {

namespace {

constexpr std::array<char32_t, 32> kLow{
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼'};

constexpr std::array<char32_t, 128> kHigh{
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0'};

// Stand-ins for codes 1-31 and 128-255: letters without accents, arrows as
// their points, lines as - | + and = for the double horizontal ones, shades
// from light to dark as . : #.
constexpr char kLowAscii[33] = " ******.*o******><|!PS-|^v><L-^v";
constexpr char kHighAscii[129] =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--24!<>.:#|++++++|+++++"
    "++++-++++++++=+++++++++++++#####"
    "aBGpSsutFOOd8fen=+><()/~o..Vn2# ";

}  // namespace

char32_t Cp437Glyph(std::uint8_t code) {
  if (code < 32) return kLow[code];
  if (code == 127) return U'⌂';
  if (code < 127) return code;
  return kHigh[code - 128];
}

std::optional<std::uint8_t> Cp437Code(char32_t c) {
  if (c >= 32 && c < 127) return static_cast<std::uint8_t>(c);
  for (int code = 128; code < 256; ++code) {
    if (kHigh[static_cast<std::size_t>(code - 128)] == c) return static_cast<std::uint8_t>(code);
  }
  return std::nullopt;
}

char Cp437Ascii(std::uint8_t code) {
  if (code >= 32 && code < 127) return static_cast<char>(code);
  if (code < 32) return kLowAscii[code];
  if (code == 127) return '*';
  return kHighAscii[code - 128];
}

}  // namespace host::cells
