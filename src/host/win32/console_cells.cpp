#include "host/win32/console_cells.h"

#include <utility>

#include "host/cells/cell_style.h"
#include "host/cells/palette.h"
#include "host/cells/colour.h"
#include "host/cells/cp437.h"
#include "text/utf8.h"

namespace host::win32 {

wchar_t CellGlyph(std::uint8_t code) { return static_cast<wchar_t>(cells::Cp437Glyph(code)); }

cells::Glyphs GlyphsOf(UINT output_code_page, bool ascii) {
  if (ascii) return cells::Glyphs::kAscii;
  switch (output_code_page) {
    case 932: case 936: case 949: case 950: return cells::Glyphs::kOneColumn;
    default: return cells::Glyphs::kAll;
  }
}

WORD CellAttribute(std::uint8_t attribute, bool monochrome) {
  if (!monochrome) return static_cast<WORD>(attribute & 0x7F);
  const cells::CellStyle style = cells::MonoCellStyle(attribute);
  if (style.invisible) return 0x00;
  WORD foreground = style.bold ? 0x0F : 0x07;
  WORD background = 0x00;
  if (style.reverse) {
    background = 0x70;
    foreground = style.bold ? 0x08 : 0x00;
  }
  return static_cast<WORD>(foreground | background | (style.underline ? COMMON_LVB_UNDERSCORE : 0));
}

wchar_t CellCharacter(std::uint8_t code, std::uint8_t attribute, bool monochrome, cells::Glyphs glyphs) {
  if (monochrome && cells::MonoCellStyle(attribute).invisible) return L' ';
  if (const auto stand_in = cells::StandInFor(code, glyphs)) return static_cast<wchar_t>(stand_in->glyph);
  return CellGlyph(code);
}

WORD CellAttributeOf(std::uint8_t code, std::uint8_t attribute, bool monochrome, cells::Glyphs glyphs) {
  const WORD shown = CellAttribute(attribute, monochrome);
  const auto stand_in = cells::StandInFor(code, glyphs);
  if (!stand_in || !stand_in->reverse) return shown;
  return static_cast<WORD>((shown & ~0xFF) | (shown & 0x0F) << 4 | (shown & 0xF0) >> 4);
}

cells::TerminalCell CellLook(std::uint8_t code, std::uint8_t attribute, bool monochrome, cells::Glyphs glyphs) {
  cells::TerminalCell cell;
  if (monochrome) {
    const cells::CellStyle style = cells::MonoCellStyle(attribute);
    cell.bold = style.bold;
    cell.underline = style.underline;
    cell.reverse = style.reverse;
  } else {
    const cells::CellStyle style = cells::ColorCellStyle(attribute, 16);
    cell.foreground = cells::Colour::Rgb(cells::PcRgb(style.foreground));
    cell.background = cells::Colour::Rgb(cells::PcRgb(style.background));
  }
  const auto stand_in = cells::StandInFor(code, glyphs);
  if (stand_in && stand_in->reverse && !(monochrome && cells::MonoCellStyle(attribute).invisible)) {
    if (monochrome) {
      cell.reverse = !cell.reverse;
    } else {
      std::swap(cell.foreground, cell.background);
    }
  }
  std::string glyph;
  text::AppendUtf8(glyph, static_cast<char32_t>(CellCharacter(code, attribute, monochrome, glyphs)));
  cell.SetGlyph(glyph);
  return cell;
}

cells::TerminalStrings ConsoleStrings() {
  const auto csi = [](int value, const char* final) { return "\x1b[" + std::to_string(value) + final; };
  cells::TerminalStrings strings;
  strings.move = [](int row, int column) {
    return "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
  };
  strings.move_in_row = [csi](int column) { return csi(column + 1, "G"); };
  const auto colour = [csi](bool foreground) {
    return [csi, foreground](cells::Colour c) {
      if (c.IsRgb()) return cells::DirectColourSgr(foreground, c.RgbValue());
      return (foreground ? "\x1b[38;5;" : "\x1b[48;5;") + std::to_string(c.Index()) + 'm';
    };
  };
  strings.foreground = colour(true);
  strings.background = colour(false);
  strings.erase_characters = [csi](int count) { return csi(count, "X"); };
  // Erase below from the top left: the whole display's erase may push the
  // buffer into the scrollback instead.
  strings.clear = "\x1b[H\x1b[J";
  strings.clear_to_end_of_line = "\x1b[K";
  strings.normal = "\x1b[0m";
  strings.bold = "\x1b[1m";
  strings.underline = "\x1b[4m";
  strings.reverse = "\x1b[7m";
  return strings;
}

}  // namespace host::win32
