#include "host/win32/console_cells.h"

#include "host/cells/cell_style.h"
#include "host/cells/palette.h"
#include "host/cells/cp437.h"

namespace host::win32 {

wchar_t CellGlyph(std::uint8_t code) { return static_cast<wchar_t>(host::cells::Cp437Glyph(code)); }

WORD CellAttribute(std::uint8_t attribute, bool monochrome) {
  if (!monochrome) return static_cast<WORD>(attribute & 0x7F);
  const host::cells::CellStyle style = host::cells::MonoCellStyle(attribute);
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
  if (monochrome && host::cells::MonoCellStyle(attribute).invisible) return L' ';
  return CellGlyph(code);
}

namespace {

void AppendRgb(std::wstring& out, std::uint32_t rgb) {
  out += std::to_wstring(rgb >> 16) + L';' + std::to_wstring((rgb >> 8) & 0xFF) + L';' + std::to_wstring(rgb & 0xFF);
}

}  // namespace

std::wstring CellSgr(std::uint8_t attribute, bool monochrome) {
  std::wstring out = L"\x1b[0";
  if (monochrome) {
    const host::cells::CellStyle style = host::cells::MonoCellStyle(attribute);
    if (style.bold) out += L";1";
    if (style.underline) out += L";4";
    if (style.reverse) out += L";7";
  } else {
    const host::cells::CellStyle style = host::cells::ColorCellStyle(attribute, 16);
    out += L";38;2;";
    AppendRgb(out, host::cells::PcRgb(style.foreground));
    out += L";48;2;";
    AppendRgb(out, host::cells::PcRgb(style.background));
  }
  out += L'm';
  return out;
}

}  // namespace host::win32
