// How a cell of the PC's screen looks on the terminal: glyphs in UTF-8 or
// from the line-drawing set, and the colours of the colour and monochrome
// adapters.
#include "host/terminal/cell_look.h"

#include <gtest/gtest.h>

#include "host/terminal/fake_terminal.h"

namespace {

using host::cells::Colour;
using host::terminal::CellLook;
using host::terminal::ColourPolicy;
using Kind = ColourPolicy::Kind;

TEST(CellLook, GlyphsAreUtf8OrTheLineDrawingSetOrAsciiWithout) {
  struct Case {
    std::uint8_t character;
    const char* utf8;
    const char* plain;
    bool alternate;
    bool reverse;
  };
  const Case cases[] = {
      {'A', "A", "A", false, false},
      {0xC9, "\u2554", "l", true, false},   // a double corner: the set's single one
      {0xC4, "\u2500", "q", true, false},
      {0xB1, "\u2592", ":", false, false},  // the checkerboard, which this terminal lacks
      {0xDB, "\u2588", " ", false, true},   // the full block: a blank in reverse
      {0x03, "\u2665", "*", false, false},  // the heart's ASCII stand-in
  };
  for (const Case& c : cases) {
    testing_support::FakeTerminal terminal;
    const CellLook utf8(terminal, ColourPolicy(Kind::kOwn, 16));
    EXPECT_EQ(utf8.Of(c.character, 0x07, false).Glyph(), c.utf8) << int{c.character};
    terminal.utf8 = false;
    const CellLook plain(terminal, ColourPolicy(Kind::kOwn, 16));
    const host::cells::TerminalCell cell = plain.Of(c.character, 0x07, false);
    EXPECT_EQ(cell.Glyph(), c.plain) << int{c.character};
    EXPECT_EQ(cell.alternate, c.alternate) << int{c.character};
    EXPECT_EQ(cell.reverse, c.reverse) << int{c.character};
  }
}

TEST(CellLook, TheMonochromeAdapterIsLightGreyOnBlackOnAColourTerminal) {
  testing_support::FakeTerminal terminal;
  struct Case { Kind kind; Colour foreground, background; };
  const Case cases[] = {
      {Kind::kOwn, Colour::Indexed(7), Colour::Indexed(0)},
      {Kind::kNearest256, Colour::Indexed(7), Colour::Indexed(0)},
      {Kind::kSgrDirect, Colour::Rgb(0xAAAAAA), Colour::Rgb(0)},
  };
  for (const Case& c : cases) {
    const CellLook look(terminal, ColourPolicy(c.kind, 16));
    // Underlined (foreground 1), bright (bit 3): the same grey, in bold.
    const host::cells::TerminalCell cell = look.Of('x', 0x09, true);
    EXPECT_EQ(cell.foreground, c.foreground) << static_cast<int>(c.kind);
    EXPECT_EQ(cell.background, c.background) << static_cast<int>(c.kind);
    EXPECT_TRUE(cell.underline);
    EXPECT_TRUE(cell.bold);
  }
  // Black on black is blank, whatever the character.
  EXPECT_EQ(CellLook(terminal, ColourPolicy(Kind::kOwn, 16)).Of('x', 0x00, true).Glyph(), " ");
}

TEST(CellLook, AMonochromeTerminalCarriesNoColourAndShowsTheAttributeAsTheAdapterDid) {
  testing_support::FakeTerminal terminal;
  const CellLook look(terminal, ColourPolicy());
  const host::cells::TerminalCell reverse = look.Of('x', 0x70, false);
  EXPECT_TRUE(reverse.reverse);
  EXPECT_TRUE(reverse.foreground.IsDefault());
  EXPECT_TRUE(reverse.background.IsDefault());
  // A colour attribute on it is taken as the monochrome adapter takes it.
  EXPECT_TRUE(look.Of('x', 0x01, false).underline);
}

}  // namespace
