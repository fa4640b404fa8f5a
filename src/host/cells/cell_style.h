#pragma once
// How a PC attribute byte looks on a terminal.

#include <cstdint>

namespace host::cells {

struct CellStyle {
  int foreground = 7;  // ANSI colour numbers 0-15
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

// A monochrome display: foreground and background bits both 0 is blank,
// foreground 0 on 7 reverse, foreground 1 underlined; bit 3 intense, bit 7 blink.
CellStyle MonoCellStyle(std::uint8_t attribute);

}  // namespace host::cells
