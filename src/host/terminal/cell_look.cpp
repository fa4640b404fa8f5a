#include "host/terminal/cell_look.h"

#include <string>

#include "host/cells/cell_style.h"
#include "host/cells/cp437.h"
#include "text/utf8.h"

namespace host::terminal {

// The PC's look, which every host shares.
using cells::CellStyle;
using cells::TerminalCell;

namespace {

// The VT100's letter of a line-drawing character, or 0.
char Vt100Letter(std::uint8_t code) {
  switch (code) {
    case 0xC4: case 0xCD: return 'q';
    case 0xB3: case 0xBA: return 'x';
    case 0xDA: case 0xC9: case 0xD6: case 0xD5: return 'l';
    case 0xBF: case 0xBB: case 0xB7: case 0xB8: return 'k';
    case 0xC0: case 0xC8: case 0xD3: case 0xD4: return 'm';
    case 0xD9: case 0xBC: case 0xBD: case 0xBE: return 'j';
    case 0xC3: case 0xCC: case 0xC7: case 0xC6: return 't';
    case 0xB4: case 0xB9: case 0xB6: case 0xB5: return 'u';
    case 0xC2: case 0xCB: case 0xD2: case 0xD1: return 'w';
    case 0xC1: case 0xCA: case 0xD0: case 0xCF: return 'v';
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return 'n';
    // The three shades are the checkerboard; many terminals draw the board
    // and the block as '#', which would make the light end look darkest.
    case 0xB0: case 0xB1: case 0xB2: return 'a';
    default: return 0;
  }
}

}  // namespace

TerminalCell CellLook::Of(std::uint8_t character, std::uint8_t attribute, bool monochrome) const {
  const int colours = colours_.Colours();
  const CellStyle style =
      monochrome || colours == 0 ? cells::MonoCellStyle(attribute) : cells::ColorCellStyle(attribute, colours);
  TerminalCell cell;
  cell.bold = style.bold;
  cell.blink = style.blink;
  cell.underline = style.underline;
  cell.reverse = style.reverse;
  if (style.invisible) character = ' ';
  if (colours > 0) {
    // ANSI 7 and 0: light grey on black.
    cell.foreground = monochrome ? colours_.Own(7) : colours_.Number(style.foreground);
    cell.background = monochrome ? colours_.Own(0) : colours_.Number(style.background);
  }
  if (const auto stand_in = cells::StandInFor(character, glyphs_)) {
    cell.SetGlyph(std::string(1, stand_in->glyph));
    if (stand_in->reverse) cell.reverse = !cell.reverse;
    return cell;
  }
  if (utf8_) {
    std::string glyph;
    text::AppendUtf8(glyph, cells::Cp437Glyph(character));
    cell.SetGlyph(glyph);
    return cell;
  }
  // The full block is a blank in reverse video, which looks exactly like it.
  if (character == 0xDB) {
    character = ' ';
    cell.reverse = !cell.reverse;
  }
  if (const char letter = Vt100Letter(character)) {
    const AlternateGlyph glyph = terminal_.Alternate(letter);
    cell.SetGlyph(std::string(1, glyph.glyph));
    cell.alternate = glyph.alternate;
  } else {
    cell.SetGlyph(std::string(1, cells::Cp437Ascii(character)));
  }
  return cell;
}

}  // namespace host::terminal
