#pragma once
// How a cell of PC video memory is drawn in the Windows console: by
// attribute (the console's own 16 colours, in the PC's own bit order) or by
// virtual-terminal sequences with the PC's exact RGB values.

#include <windows.h>

#include <cstdint>
#include <string>

namespace host::win32 {

// The glyph of a code-page-437 code.
wchar_t CellGlyph(std::uint8_t code);

// The console attribute of a PC attribute. Bit 7 is blink on the PC and a
// bright background in the console: it is dropped, so a blinking foreground
// shows as on a terminal without blink. On a monochrome adapter: intense,
// underlined, reverse and blank as the terminal host shows them.
WORD CellAttribute(std::uint8_t attribute, bool monochrome);
// The character shown for `code` under `attribute` (a blank cell shows none).
wchar_t CellCharacter(std::uint8_t code, std::uint8_t attribute, bool monochrome);

// The select-graphic-rendition sequence of a PC attribute: RGB colours, or
// on a monochrome adapter the terminal's own with bold, underline, reverse.
std::wstring CellSgr(std::uint8_t attribute, bool monochrome);

}  // namespace host::win32
