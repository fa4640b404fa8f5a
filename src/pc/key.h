#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// A key as the keyboard service sees it. Modifier states of the function keys
// are folded away by the decoders: Shift-F1 is F1.
//
// Value is no key of the keyboard: it is a number picked with the mouse from a
// list on the screen, which the line input types as the next value of a list.
struct Key {
  enum class Code : std::uint8_t { Char, Enter, Backspace, Left, Escape, F1, F3, F10, Value };
  Code code = Code::Char;
  std::uint8_t ch = 0;  // code-page-437 code, for Char; the number, for Value

  static constexpr Key Character(std::uint8_t c) { return Key{Code::Char, c}; }
  static constexpr Key Of(Code c) { return Key{c, 0}; }
  static constexpr Key PickedValue(std::uint8_t number) { return Key{Code::Value, number}; }
  friend constexpr bool operator==(Key a, Key b) { return a.code == b.code && a.ch == b.ch; }
};

// How many keys the keyboard buffer holds; a full buffer drops further keys,
// as the PC's did. A host that takes a burst of keys at once (a paste) types
// no more of it than this.
inline constexpr std::size_t kKeyboardBufferKeys = 256;

}  // namespace pc
