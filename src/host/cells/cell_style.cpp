#include "host/cells/cell_style.h"

namespace host::cells {

namespace {
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}

CellStyle ColorCellStyle(std::uint8_t attribute, int terminal_colors) {
  CellStyle style;
  const int fg = attribute & 0x0F;
  style.background = kAnsiOfPc[(attribute >> 4) & 0x07];
  style.blink = (attribute & 0x80) != 0;
  style.foreground = kAnsiOfPc[fg & 0x07];
  if (fg >= 8) {
    if (terminal_colors >= 16) {
      style.foreground += 8;
    } else {
      style.bold = true;
    }
  }
  return style;
}

CellStyle MonoCellStyle(std::uint8_t attribute) {
  CellStyle style;
  const int fg = attribute & 0x07;
  const int bg = (attribute >> 4) & 0x07;
  style.bold = (attribute & 0x08) != 0;
  style.blink = (attribute & 0x80) != 0;
  if (fg == 0 && bg == 0) {
    style.invisible = true;
  } else if (fg == 0 && bg == 7) {
    style.reverse = true;
  } else if (fg == 1) {
    style.underline = true;
  }
  return style;
}

}  // namespace host::cells
