#include "host/cells/colour.h"

namespace host::cells {

static_assert(sizeof(Colour) == 4, "a cell holds two colours, and a screen of cells is kept twice");

std::string DirectColourSgr(bool foreground, std::uint32_t rgb) {
  std::string sgr = foreground ? "\x1b[38;2" : "\x1b[48;2";
  for (const int shift : {16, 8, 0}) {
    sgr += ';';
    sgr += std::to_string((rgb >> shift) & 0xFF);
  }
  return sgr + "m";
}

}  // namespace host::cells
