#include "host/win32/too_small_notice.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "host/win32/console_cells.h"
#include "host/win32/console_coordinates.h"
#include "pc/screen_notices.h"

namespace host::win32 {

using pc::kScreenColumns;
using pc::kScreenRows;

bool TooSmallNotice::Show(ConsoleApi& console, HANDLE buffer) {
  if (shown_) return false;
  shown_ = true;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!console.GetInfo(buffer, info)) return false;
  const int columns = std::min<int>(info.dwSize.X, std::max<int>(kScreenColumns, SizeOf(info.srWindow).columns));
  const int rows = std::min<int>(info.dwSize.Y, std::max<int>(kScreenRows, SizeOf(info.srWindow).rows));
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  for (CHAR_INFO& cell : cells) {
    cell.Char.UnicodeChar = L' ';
    cell.Attributes = kPlain;
  }
  // ASCII: each byte is its own UTF-16 unit.
  const std::wstring lines[2] = {{pc::kTooSmallNotice[0].begin(), pc::kTooSmallNotice[0].end()},
                                 {pc::kTooSmallNotice[1].begin(), pc::kTooSmallNotice[1].end()}};
  for (std::size_t row = 0; row < 2 && row < static_cast<std::size_t>(rows); ++row) {
    for (std::size_t i = 0; i < lines[row].size() && i < static_cast<std::size_t>(columns); ++i) {
      cells[row * static_cast<std::size_t>(columns) + i].Char.UnicodeChar = lines[row][i];
    }
  }
  SMALL_RECT region{0, 0, Short(columns - 1), Short(rows - 1)};
  console.WriteCells(buffer, cells.data(), COORD{Short(columns), Short(rows)}, region);
  return true;
}

bool TooSmallNotice::Lift() {
  const bool was = shown_;
  shown_ = false;
  return was;
}

}  // namespace host::win32
