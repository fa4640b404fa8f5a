#pragma once
// UTF-8, decoded one character at a time the same way wherever it is read:
// the terminal's keys, the names put into messages, the tests' screens.

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

struct Utf8Char {
  enum class Kind { Character, Invalid, Incomplete };
  Kind kind = Kind::Invalid;
  std::size_t length = 0;  // for a Character: the bytes it takes
  char32_t code = 0;
};

// The character at the front of `bytes`, which are not empty. Invalid: a byte
// that leads no sequence, or one that does not go on with it, and so every
// overlong form, surrogate and code above U+10FFFF. Incomplete: `bytes` end
// inside a sequence that is well-formed so far.
inline Utf8Char DecodeUtf8(std::string_view bytes) {
  const auto byte = [bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {Utf8Char::Kind::Character, 1, lead};
  std::size_t length = 0;
  // The second byte's range is what rules out the overlong forms, the
  // surrogates and the codes above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  char32_t code = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return {Utf8Char::Kind::Incomplete, 0, 0};
    const unsigned char next = byte(i);
    if (next < low || next > high) return {};
    code = (code << 6) | (next & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  return {Utf8Char::Kind::Character, length, code};
}

// Appends the UTF-8 bytes of `c`.
inline void AppendUtf8(std::string& out, char32_t c) {
  const auto byte = [&out](char32_t value) { out += static_cast<char>(static_cast<unsigned char>(value)); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    byte(0xE0 | (c >> 12));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | (c >> 18));
    byte(0x80 | ((c >> 12) & 0x3F));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
}

}  // namespace text
