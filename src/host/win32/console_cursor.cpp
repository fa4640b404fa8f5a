#include "host/win32/console_cursor.h"

#include "host/win32/console_coordinates.h"

namespace host::win32 {

ConsoleCursor::ConsoleCursor(ConsoleApi& console, HANDLE buffer) : console_(console), buffer_(buffer) {
  CONSOLE_CURSOR_INFO cursor{};
  if (console_.GetCursor(buffer_, cursor)) size_ = cursor.dwSize;
}

void ConsoleCursor::Hide() {
  console_.SetCursor(buffer_, CONSOLE_CURSOR_INFO{size_, FALSE});
  visible_ = false;
}

void ConsoleCursor::PlacedAt(int row, int column) {
  position_known_ = true;
  row_ = row;
  column_ = column;
}

void ConsoleCursor::Show(int row, int column, bool visible) {
  // Hidden too, the cursor stands where the PC keeps it: screen readers
  // follow it either way.
  if (!position_known_ || row_ != row || column_ != column) {
    console_.MoveCursor(buffer_, COORD{Short(column - 1), Short(row - 1)});
    PlacedAt(row, column);
  }
  if (visible_ != visible) {
    console_.SetCursor(buffer_, CONSOLE_CURSOR_INFO{size_, visible ? TRUE : FALSE});
    visible_ = visible;
  }
}

}  // namespace host::win32
