#include "console/text_screen.h"

#include <string>

#include "console/color_range.h"
#include "text/numbers.h"

namespace console {

void TextScreen::Start() {
  row_ = 1;
  column_ = 1;
  attribute_ = 7;
  cursor_visible_ = false;
  SyncCursor();
}

void TextScreen::SetColors(int foreground, int background) {
  if (!SelectableForeground(foreground) || !SelectableBackground(background)) {
    counter_.Fail(kIllegalFunctionCall, "the colour pair " + std::to_string(foreground) + " on " +
                                            std::to_string(background) + " cannot be shown: " +
                                            std::string(kForegroundRange) + " and " + std::string(kBackgroundRange));
  }
  attribute_ = static_cast<std::uint8_t>(16 * ShownBackground(background) + ShownForeground(foreground) +
                                          (foreground >= 16 ? 128 : 0));
}

void TextScreen::SetColors(float foreground, float background) {
  const auto fg = text::RoundToInteger(foreground);
  const auto bg = text::RoundToInteger(background);
  if (!fg || !bg) {
    counter_.Fail(kOverflow, "the colour value " + text::FormatNumber(fg ? background : foreground) +
                                 " is too large to be used as a colour number");
  }
  SetColors(static_cast<int>(*fg), static_cast<int>(*bg));
}

void TextScreen::Locate(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    counter_.Fail(kIllegalFunctionCall, "the cursor position " + std::to_string(row) + ", " +
                                            std::to_string(column) + " lies outside the 25 x 80 screen");
  }
  row_ = row;
  column_ = column;
  SyncCursor();
}

void TextScreen::PutCell(int row, int column, std::uint8_t ch) {
  pc::VideoSegment& screen = machine_.ActiveSegment();
  const std::uint16_t address = pc::CellAddress(row, column, kColumns);
  screen.Write(address, ch);
  screen.Write(static_cast<std::uint16_t>(address + 1), attribute_);
}

void TextScreen::Cls() {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) PutCell(row, column, ' ');
  }
  row_ = 1;
  column_ = 1;
  SyncCursor();
}

void TextScreen::ScrollUp() {
  pc::VideoSegment& screen = machine_.ActiveSegment();
  constexpr int kRowBytes = kColumns * 2;
  for (int offset = 0; offset < (kRows - 1) * kRowBytes; ++offset) {
    screen.Write(static_cast<std::uint16_t>(offset), screen.Read(static_cast<std::uint16_t>(offset + kRowBytes)));
  }
  for (int column = 1; column <= kColumns; ++column) PutCell(kRows, column, ' ');
  ++scrolls_;
}

void TextScreen::NextRow() {
  column_ = 1;
  if (row_ == kRows) {
    ScrollUp();
  } else {
    ++row_;
  }
}

void TextScreen::Print(std::string_view text) {
  for (char c : text) {
    if (column_ > kColumns) NextRow();
    PutCell(row_, column_, static_cast<std::uint8_t>(c));
    ++column_;
  }
  SyncCursor();
}

void TextScreen::EndLine() {
  NextRow();
  SyncCursor();
}

void TextScreen::BackOneCell() {
  if (column_ > 1) {
    --column_;
  } else if (row_ > 1) {
    --row_;
    column_ = kColumns;
  } else {
    return;
  }
  PutCell(row_, column_, ' ');
  SyncCursor();
}

void TextScreen::ShowCursor(bool visible) {
  cursor_visible_ = visible;
  SyncCursor();
}

void TextScreen::SyncCursor() {
  machine_.SetCursor(row_, column_ > kColumns ? kColumns : column_, cursor_visible_);
}

ScreenCells TextScreen::Save() const {
  ScreenCells cells{};
  const pc::VideoSegment& screen = machine_.ActiveSegment();
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = screen.Read(static_cast<std::uint16_t>(i));
  return cells;
}

void TextScreen::Restore(const ScreenCells& before) {
  pc::VideoSegment& screen = machine_.ActiveSegment();
  for (std::size_t i = 0; i < before.size(); ++i) screen.Write(static_cast<std::uint16_t>(i), before[i]);
}

void TextScreen::RestoreCell(int cell, const ScreenCells& before, int from) {
  pc::VideoSegment& screen = machine_.ActiveSegment();
  const auto to = static_cast<std::uint16_t>(cell * 2);
  const auto at = static_cast<std::size_t>(from) * 2;
  screen.Write(to, before[at]);
  screen.Write(static_cast<std::uint16_t>(to + 1), before[at + 1]);
}

}  // namespace console
