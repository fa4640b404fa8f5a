#include "host/win32/console_cells.h"

#include "host/cells/cell_style.h"
#include "host/cells/palette.h"
#include "host/cells/colour.h"
#include "host/cells/cp437.h"
#include "text/utf8.h"

namespace host::win32 {

wchar_t CellGlyph(std::uint8_t code) { return static_cast<wchar_t>(cells::Cp437Glyph(code)); }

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

wchar_t CellCharacter(std::uint8_t code, std::uint8_t attribute, bool monochrome) {
  if (monochrome && cells::MonoCellStyle(attribute).invisible) return L' ';
  return CellGlyph(code);
}

cells::TerminalCell CellLook(std::uint8_t code, std::uint8_t attribute, bool monochrome) {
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
  std::string glyph;
  text::AppendUtf8(glyph, static_cast<char32_t>(CellCharacter(code, attribute, monochrome)));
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
