#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

TEST(Utf8, EachCharacterIsDecodedOrRefusedAtItsFirstWrongByte) {
  using Kind = Utf8Char::Kind;
  struct Case {
    std::string bytes;
    Kind kind;
    std::size_t length;
    char32_t code;
  };
  const Case cases[] = {
      {"A", Kind::Character, 1, U'A'},
      {"\xC3\xA9x", Kind::Character, 2, U'\u00E9'},
      {"\xE2\x96\x91", Kind::Character, 3, U'\u2591'},
      {"\xF0\x9F\x98\x80", Kind::Character, 4, U'\U0001F600'},
      {"\xF4\x8F\xBF\xBF", Kind::Character, 4, U'\U0010FFFF'},
      // Cut short but right so far: more bytes may follow.
      {"\xC3", Kind::Incomplete, 0, 0},
      {"\xE2\x96", Kind::Incomplete, 0, 0},
      {"\xF0\x9F\x98", Kind::Incomplete, 0, 0},
      // Wrong already, however many bytes follow.
      {"\x80", Kind::Invalid, 0, 0},        // a tail without its lead
      {"\xC0\xAF", Kind::Invalid, 0, 0},    // overlong
      {"\xE0\x80", Kind::Invalid, 0, 0},    // overlong, cut short
      {"\xED\xA0\x80", Kind::Invalid, 0, 0},  // a surrogate
      {"\xF4\x90", Kind::Invalid, 0, 0},    // above U+10FFFF
      {"\xF5\x80\x80\x80", Kind::Invalid, 0, 0},
      {"\xC3(", Kind::Invalid, 0, 0},
      {"\xE2\x96(", Kind::Invalid, 0, 0},
  };
  for (const Case& c : cases) {
    const Utf8Char decoded = DecodeUtf8(c.bytes);
    EXPECT_EQ(decoded.kind, c.kind) << testing::PrintToString(c.bytes);
    if (c.kind != Kind::Character) continue;
    EXPECT_EQ(decoded.length, c.length) << testing::PrintToString(c.bytes);
    EXPECT_EQ(decoded.code, c.code) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace text
