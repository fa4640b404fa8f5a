#include "host/win32/attribute_drawing.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "host/win32/console_cells.h"
#include "host/win32/console_coordinates.h"

namespace host::win32 {

using pc::kScreenColumns;
using pc::kScreenRows;

void AttributeDrawing::Draw(const ShownScreen& screen) {
  for (int row = 0; row < kScreenRows; ++row) {
    int first = -1, last = -1;
    for (int column = 0; column < kScreenColumns; ++column) {
      const auto i = static_cast<std::size_t>(row * kScreenColumns + column);
      const auto cell = static_cast<std::uint16_t>(screen.cells[2 * i] | (screen.cells[2 * i + 1] << 8));
      if (known_ && drawn_[i] == cell) continue;
      drawn_[i] = cell;
      if (first < 0) first = column;
      last = column;
    }
    if (first >= 0) DrawRow(screen, row, first, last);
  }
  known_ = true;
}

void AttributeDrawing::DrawRow(const ShownScreen& screen, int row, int first, int last) {
  CHAR_INFO cells[kScreenColumns];
  for (int column = first; column <= last; ++column) {
    const std::size_t at = 2 * static_cast<std::size_t>(row * kScreenColumns + column);
    CHAR_INFO& cell = cells[column - first];
    cell.Char.UnicodeChar = CellCharacter(screen.cells[at], screen.cells[at + 1], screen.monochrome, glyphs_);
    cell.Attributes = CellAttributeOf(screen.cells[at], screen.cells[at + 1], screen.monochrome, glyphs_);
  }
  SMALL_RECT region{Short(first), Short(row), Short(last), Short(row)};
  console_.WriteCells(buffer_, cells, COORD{Short(last - first + 1), 1}, region);
}

void AttributeDrawing::Resized(const CONSOLE_SCREEN_BUFFER_INFO& info) {
  // What the rewrap moved past the screen, in the part of the buffer the
  // window shows.
  const int columns = std::min<int>(info.dwSize.X, SizeOf(info.srWindow).columns);
  const int rows = std::min<int>(info.dwSize.Y, SizeOf(info.srWindow).rows);
  CHAR_INFO blank{};
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = kPlain;
  const auto widest = static_cast<std::size_t>(std::max(columns, kScreenColumns));
  std::vector<CHAR_INFO> blanks(widest * static_cast<std::size_t>(rows), blank);
  if (columns > kScreenColumns) {
    SMALL_RECT right{Short(kScreenColumns), 0, Short(columns - 1), Short(rows - 1)};
    console_.WriteCells(buffer_, blanks.data(), COORD{Short(columns - kScreenColumns), Short(rows)}, right);
  }
  if (rows > kScreenRows) {
    SMALL_RECT below{0, Short(kScreenRows), Short(kScreenColumns - 1), Short(rows - 1)};
    console_.WriteCells(buffer_, blanks.data(), COORD{Short(kScreenColumns), Short(rows - kScreenRows)}, below);
  }
}

}  // namespace host::win32
