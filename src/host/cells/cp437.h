#pragma once

#include <cstdint>
#include <optional>

namespace host::cells {

// The glyph of each code-page-437 code, control codes included.
char32_t Cp437Glyph(std::uint8_t code);
// The code whose glyph is `c`, if there is one.
std::optional<std::uint8_t> Cp437Code(char32_t c);
// A readable ASCII stand-in for a terminal that cannot show the glyph.
char Cp437Ascii(std::uint8_t code);

}  // namespace host::cells
