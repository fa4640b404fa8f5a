#include "host/win32/too_small_notice.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "host/notices/screen_notices.h"
#include "host/win32/console_cells.h"
#include "host/win32/console_coordinates.h"

namespace host::win32 {

using pc::kScreenColumns;
using pc::kScreenRows;

bool TooSmallNotice::Show(ConsoleApi& console, HANDLE buffer, WindowSize window) {
  // Drawn again for each new size, wrapped into it.
  if (shown_ && window == drawn_for_) return false;
  shown_ = true;
  drawn_for_ = window;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!console.GetInfo(buffer, info)) return false;
  const int columns = std::min<int>(info.dwSize.X, std::max<int>(kScreenColumns, SizeOf(info.srWindow).columns));
  const int rows = std::min<int>(info.dwSize.Y, std::max<int>(kScreenRows, SizeOf(info.srWindow).rows));
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  for (CHAR_INFO& cell : cells) {
    cell.Char.UnicodeChar = L' ';
    cell.Attributes = kPlain;
  }
  // Its words wrapped into the window, which may show less than the buffer.
  const WindowSize shown = SizeOf(info.srWindow);
  const std::vector<std::string> lines =
      notices::TooSmallNoticeLines(std::min(shown.columns, columns), std::min(shown.rows, rows));
  for (std::size_t row = 0; row < lines.size(); ++row) {
    // ASCII: each byte is its own UTF-16 unit.
    for (std::size_t i = 0; i < lines[row].size(); ++i) {
      cells[row * static_cast<std::size_t>(columns) + i].Char.UnicodeChar = static_cast<WCHAR>(lines[row][i]);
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
