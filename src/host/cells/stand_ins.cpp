#include "host/cells/stand_ins.h"

#include <string_view>

#include "host/cells/cp437.h"

namespace host::cells {

namespace {

// The glyphs of code page 437 whose East Asian Width is ambiguous (A), with
// the light shade and the right half block, which are neutral but belong to
// the shades and the blocks.
constexpr std::u32string_view kWide =
    U"♥♣♠•○♂♀♪↕¶§↑↓→←∟↔▲▼üéàêèìæÆòùáíóúªº¿½¼¡░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣστΦΘΩδ∞φε∩≡±≥≤÷≈°·√ⁿ²■";

constexpr std::uint8_t kFullBlock = 0xDB;

}  // namespace

bool WideInEastAsia(std::uint8_t code) { return kWide.find(Cp437Glyph(code)) != std::u32string_view::npos; }

std::optional<StandIn> StandInFor(std::uint8_t code, Glyphs glyphs) {
  if (code >= 0x20 && code < 0x7F) return std::nullopt;
  switch (glyphs) {
    case Glyphs::kAll:
      return std::nullopt;
    case Glyphs::kOneColumn:
      if (!WideInEastAsia(code)) return std::nullopt;
      break;
    case Glyphs::kAscii:
      break;
  }
  if (code == kFullBlock) return StandIn{' ', true};
  return StandIn{Cp437Ascii(code), false};
}

}  // namespace host::cells
