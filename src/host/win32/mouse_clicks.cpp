#include "host/win32/mouse_clicks.h"

namespace host::win32 {

std::optional<pc::Event> MouseClicks::Of(const MOUSE_EVENT_RECORD& event) {
  // The low word holds the buttons; a wheel's turn is in the high one.
  const DWORD held = event.dwButtonState & 0xFFFF;
  const DWORD before = buttons_;
  buttons_ = held;
  if (!mouse_) return std::nullopt;
  // A press, single or the second of a double click: not motion, not a
  // wheel, not a release, not another button.
  if ((event.dwEventFlags & ~static_cast<DWORD>(DOUBLE_CLICK)) != 0) return std::nullopt;
  if ((held & FROM_LEFT_1ST_BUTTON_PRESSED) == 0 || (before & FROM_LEFT_1ST_BUTTON_PRESSED) != 0) {
    return std::nullopt;
  }
  // Buffer coordinates, and the screen is drawn at the buffer's top left.
  const int column = event.dwMousePosition.X + 1;
  const int row = event.dwMousePosition.Y + 1;
  if (column < 1 || column > pc::kScreenColumns || row < 1 || row > pc::kScreenRows) return std::nullopt;
  return pc::Event::ClickAt(row, column);
}

}  // namespace host::win32
