#pragma once
// A screen for the terminal backend's tests: blanks of one attribute, a
// text written at a place.

#include <array>
#include <cstdint>
#include <string_view>

#include "pc/backend.h"

namespace testing_support {

struct ScreenOf {
  explicit ScreenOf(std::uint8_t attribute = 0x07) {
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
      bytes[i] = ' ';
      bytes[i + 1] = attribute;
    }
  }
  // 1-based, as the PC counts.
  ScreenOf& Text(int row, int column, std::string_view text, std::uint8_t attribute = 0x07) {
    std::size_t at = static_cast<std::size_t>(((row - 1) * pc::kScreenColumns + column - 1) * 2);
    for (const char c : text) {
      bytes[at++] = static_cast<std::uint8_t>(c);
      bytes[at++] = attribute;
    }
    return *this;
  }
  ScreenOf& Cursor(int row, int column) {
    cursor_row = row;
    cursor_column = column;
    cursor_visible = true;
    return *this;
  }
  pc::ScreenImage Image(bool monochrome = false) const {
    return {bytes.data(), monochrome, cursor_row, cursor_column, cursor_visible};
  }

  std::array<std::uint8_t, pc::kScreenBytes> bytes{};
  int cursor_row = 1, cursor_column = 1;
  bool cursor_visible = false;
};

}  // namespace testing_support
