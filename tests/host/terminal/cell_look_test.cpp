// How a cell of the PC's screen looks on the terminal: glyphs in UTF-8 or
// from the line-drawing set, and the colours of the colour and monochrome
// adapters.
#include "host/terminal/cell_look.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "host/terminal/fake_terminfo.h"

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
    testing_support::FakeTerminfo terminal;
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

// Without UTF-8 every line-drawing character of the PC is the line-drawing
// set's piece with the same arms (double lines drawn single): a tee or a
// cross that came out as a corner would break a box open.
TEST(CellLook, EachLineDrawingCharacterIsTheSetsPieceWithTheSameArms) {
  enum : int { kUp = 1, kDown = 2, kLeft = 4, kRight = 8, kAll = 15 };
  // The arms of each box-drawing glyph, as it is drawn.
  struct Shape {
    const char* glyph;
    int arms;
  };
  const Shape shapes[] = {
      {"\u2500", kLeft | kRight}, {"\u2502", kUp | kDown}, {"\u250C", kDown | kRight}, {"\u2510", kDown | kLeft},
      {"\u2514", kUp | kRight}, {"\u2518", kUp | kLeft}, {"\u251C", kUp | kDown | kRight},
      {"\u2524", kUp | kDown | kLeft}, {"\u252C", kDown | kLeft | kRight}, {"\u2534", kUp | kLeft | kRight},
      {"\u253C", kAll}, {"\u2550", kLeft | kRight}, {"\u2551", kUp | kDown}, {"\u2552", kDown | kRight},
      {"\u2553", kDown | kRight}, {"\u2554", kDown | kRight}, {"\u2555", kDown | kLeft}, {"\u2556", kDown | kLeft},
      {"\u2557", kDown | kLeft}, {"\u2558", kUp | kRight}, {"\u2559", kUp | kRight}, {"\u255A", kUp | kRight},
      {"\u255B", kUp | kLeft}, {"\u255C", kUp | kLeft}, {"\u255D", kUp | kLeft}, {"\u255E", kUp | kDown | kRight},
      {"\u255F", kUp | kDown | kRight}, {"\u2560", kUp | kDown | kRight}, {"\u2561", kUp | kDown | kLeft},
      {"\u2562", kUp | kDown | kLeft}, {"\u2563", kUp | kDown | kLeft}, {"\u2564", kDown | kLeft | kRight},
      {"\u2565", kDown | kLeft | kRight}, {"\u2566", kDown | kLeft | kRight}, {"\u2567", kUp | kLeft | kRight},
      {"\u2568", kUp | kLeft | kRight}, {"\u2569", kUp | kLeft | kRight}, {"\u256A", kAll}, {"\u256B", kAll},
      {"\u256C", kAll},
  };
  // The arms of the VT100's pieces.
  const auto arms_of = [](std::string_view letter) {
    const std::pair<const char*, int> pieces[] = {
        {"q", kLeft | kRight}, {"x", kUp | kDown}, {"l", kDown | kRight}, {"k", kDown | kLeft},
        {"m", kUp | kRight}, {"j", kUp | kLeft}, {"t", kUp | kDown | kRight}, {"u", kUp | kDown | kLeft},
        {"w", kDown | kLeft | kRight}, {"v", kUp | kLeft | kRight}, {"n", kAll},
    };
    for (const auto& [piece, arms] : pieces) {
      if (letter == piece) return arms;
    }
    return 0;
  };
  testing_support::FakeTerminfo terminal;
  const CellLook utf8(terminal, ColourPolicy(Kind::kOwn, 16));
  terminal.utf8 = false;
  const CellLook plain(terminal, ColourPolicy(Kind::kOwn, 16));
  int met = 0;
  for (int character = 0; character < 256; ++character) {
    const auto code = static_cast<std::uint8_t>(character);
    const std::string glyph(utf8.Of(code, 0x07, false).Glyph());
    for (const Shape& shape : shapes) {
      if (glyph != shape.glyph) continue;
      ++met;
      const host::cells::TerminalCell cell = plain.Of(code, 0x07, false);
      EXPECT_TRUE(cell.alternate) << character;
      EXPECT_EQ(arms_of(cell.Glyph()), shape.arms) << character << " is drawn as " << cell.Glyph();
    }
  }
  EXPECT_EQ(met, static_cast<int>(std::size(shapes))) << "each glyph is one of the PC's characters";
}

TEST(CellLook, TheMonochromeAdapterIsLightGreyOnBlackOnAColourTerminal) {
  testing_support::FakeTerminfo terminal;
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
  testing_support::FakeTerminfo terminal;
  const CellLook look(terminal, ColourPolicy());
  const host::cells::TerminalCell reverse = look.Of('x', 0x70, false);
  EXPECT_TRUE(reverse.reverse);
  EXPECT_TRUE(reverse.foreground.IsDefault());
  EXPECT_TRUE(reverse.background.IsDefault());
  // A colour attribute on it is taken as the monochrome adapter takes it.
  EXPECT_TRUE(look.Of('x', 0x01, false).underline);
}

}  // namespace
