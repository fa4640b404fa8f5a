#pragma once
// How a PC attribute byte looks on a terminal.

#include <cstdint>
#include <string>

namespace host::cells {

struct CellStyle {
  int foreground = 7;  // terminal colour numbers (ANSI order)
  int background = 0;
  bool bold = false;
  bool blink = false;
  bool underline = false;
  bool reverse = false;
  bool invisible = false;
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// The PC's colour order mapped onto ANSI's (PC 1 blue is ANSI 4, PC 4 red is
// ANSI 1, ...). Foregrounds 8-15 are the bright colours where the terminal has
// 16, and bold where it has only 8.
CellStyle ColorCellStyle(std::uint8_t attribute, int terminal_colors);

// The PC's own colour of an ANSI colour number 0-15 (as ColorCellStyle gives
// them), as 0xRRGGBB: 0000AA for blue, AA5500 for brown, 555555 for grey, ...
std::uint32_t PcRgb(int ansi);
// The nearest entry of the 256-colour cube or grey ramp to PcRgb(ansi):
// 19 for blue, 130 for brown, 248 for light grey, 240 for dark grey.
int PcIndex256(int ansi);

// The SGR sequence that selects 0xRRGGBB as the foreground or the
// background, in the ISO 8613-6 form with semicolons that the terminals
// announcing direct colour read: ESC [ 38 ; 2 ; R ; G ; B m, 48 for the
// background.
std::string DirectColourSgr(bool foreground, std::uint32_t rgb);

// A monochrome display: foreground and background bits both 0 is blank,
// foreground 0 on 7 reverse, foreground 1 underlined; bit 3 intense, bit 7 blink.
CellStyle MonoCellStyle(std::uint8_t attribute);

}  // namespace host::cells
