// The stand-ins one column wide for the PC's glyphs: for a screen that draws
// ambiguous-width characters two columns wide, and ASCII alone when asked for.
#include "host/cells/stand_ins.h"

#include <gtest/gtest.h>

#include "host/cells/cp437.h"

namespace {

using host::cells::Glyphs;
using host::cells::StandIn;
using host::cells::StandInFor;

TEST(StandIns, LinesShadesBlocksAndAmbiguousGlyphsStandInWhereTheyAreWideAndEverythingWhereAsciiIsAsked) {
  struct Case {
    std::uint8_t code;
    bool wide;  // drawn two columns wide in an East Asian setting
    StandIn stand_in;
  };
  const Case cases[] = {
      {0xC4, true, {'-'}},  {0xB3, true, {'|'}},  {0xDA, true, {'+'}},  {0xC5, true, {'+'}},   // single lines
      {0xCD, true, {'='}},  {0xBA, true, {'|'}},  {0xC9, true, {'+'}},  {0xD6, true, {'+'}},   // double lines
      {0xB0, true, {'.'}},  {0xB1, true, {':'}},  {0xB2, true, {'#'}},                          // light to dark
      {0xDB, true, {' ', true}}, {0xDF, true, {'#'}}, {0xDE, true, {'#'}},                      // blocks
      {0xF8, true, {'o'}},  {0xF1, true, {'+'}},  {0xFA, true, {'.'}},  {0x82, true, {'e'}},   // ° ± · é
      {0x1A, true, {'>'}},  {0x18, true, {'^'}},  {0x03, true, {'*'}},                          // → ↑ ♥
      {0x84, false, {'a'}}, {0x80, false, {'C'}}, {0x01, false, {'*'}}, {0x10, false, {'>'}},  // ä Ç ☺ ►
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::cells::WideInEastAsia(c.code), c.wide) << int{c.code};
    EXPECT_EQ(StandInFor(c.code, Glyphs::kAll), std::nullopt) << int{c.code};
    EXPECT_EQ(StandInFor(c.code, Glyphs::kAscii), c.stand_in) << int{c.code};
    EXPECT_EQ(StandInFor(c.code, Glyphs::kOneColumn), c.wide ? std::optional(c.stand_in) : std::nullopt)
        << int{c.code};
  }
  // Every code: ASCII itself never stands in, and every stand-in is printable ASCII.
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    const auto ascii = StandInFor(byte, Glyphs::kAscii);
    if (code >= 0x20 && code < 0x7F) {
      EXPECT_EQ(ascii, std::nullopt) << code;
      EXPECT_EQ(StandInFor(byte, Glyphs::kOneColumn), std::nullopt) << code;
      continue;
    }
    ASSERT_TRUE(ascii) << code;
    EXPECT_GE(ascii->glyph, 0x20) << code;
    EXPECT_LT(ascii->glyph, 0x7F) << code;
  }
}

}  // namespace
