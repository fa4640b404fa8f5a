#pragma once
// The PC's own 16 colours, in the ANSI numbering that the terminals take.

#include <cstdint>

namespace host::cells {

// The PC's own colour of an ANSI colour number 0-15 (as ColorCellStyle gives
// them), as 0xRRGGBB: 0000AA for blue, AA5500 for brown, 555555 for grey, ...
std::uint32_t PcRgb(int ansi);
// The nearest entry of the 256-colour cube or grey ramp to PcRgb(ansi):
// 19 for blue, 130 for brown, 248 for light grey, 240 for dark grey.
int PcIndex256(int ansi);

}  // namespace host::cells
