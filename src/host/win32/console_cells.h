#pragma once
// How a cell of PC video memory is drawn in the Windows console: by
// attribute (the console's own 16 colours, in the PC's own bit order) or by
// virtual-terminal sequences with the PC's exact RGB values, through the
// frame writer every host shares.

#include <windows.h>

#include <cstdint>

#include "host/cells/frame_writer.h"
#include "host/cells/stand_ins.h"

namespace host::win32 {

// The console's plain attribute, light grey on black, which blanks and
// notices are written in.
constexpr WORD kPlain = 0x07;

// The glyph of a code-page-437 code.
wchar_t CellGlyph(std::uint8_t code);

// The glyphs a console shows: ASCII where asked for; where its output code
// page is a Japanese, Chinese or Korean one (932, 936, 949, 950), it draws
// ambiguous-width characters two columns wide, and those stand in.
cells::Glyphs GlyphsOf(UINT output_code_page, bool ascii);

// The console attribute of a PC attribute. Bit 7 is blink on the PC and a
// bright background in the console: it is dropped, so a blinking foreground
// shows as on a terminal without blink. On a monochrome adapter: intense,
// underlined, reverse and blank as the terminal host shows them.
WORD CellAttribute(std::uint8_t attribute, bool monochrome);
// The character shown for `code` under `attribute` (a blank cell shows none).
wchar_t CellCharacter(std::uint8_t code, std::uint8_t attribute, bool monochrome,
                      cells::Glyphs glyphs = cells::Glyphs::kAll);
// The attribute shown for it: CellAttribute's, its colours swapped where the
// stand-in is a reverse blank.
WORD CellAttributeOf(std::uint8_t code, std::uint8_t attribute, bool monochrome,
                     cells::Glyphs glyphs = cells::Glyphs::kAll);

// A cell as virtual-terminal sequences draw it: RGB colours, or on a
// monochrome adapter the console's own with bold, underline, reverse. Blink
// is dropped, as by attribute.
cells::TerminalCell CellLook(std::uint8_t code, std::uint8_t attribute, bool monochrome,
                             cells::Glyphs glyphs = cells::Glyphs::kAll);

// The console's virtual-terminal sequences, which are fixed. Erasing would
// fill in the current colours past the PC's 80 x 25 on a larger console, so
// only blanks in the console's own colours are erased; with wrapping off the
// last cell scrolls nothing.
cells::TerminalStrings ConsoleStrings();

}  // namespace host::win32
