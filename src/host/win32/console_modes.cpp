#include "host/win32/console_modes.h"

namespace host::win32 {

DWORD InputModeOf(DWORD user_mode, bool mouse) {
  return ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
         (mouse ? ENABLE_MOUSE_INPUT : (user_mode & ENABLE_QUICK_EDIT_MODE)) | (user_mode & ENABLE_INSERT_MODE);
}

bool TakeVirtualTerminal(ConsoleApi& console, HANDLE buffer) {
  constexpr DWORD kMode = ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN;
  if (!console.SetMode(buffer, kMode)) return false;
  // Some consoles take the mode but not the sequences (Wine's passes them on
  // as text): only a cursor that moves where it is sent proves them. The
  // buffer is not shown yet, and its first frame covers what this wrote.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (console.WriteText(buffer, L"\x1b[2;3H") && console.GetInfo(buffer, info) && info.dwCursorPosition.X == 2 &&
      info.dwCursorPosition.Y == 1) {
    console.WriteText(buffer, L"\x1b[H");
    return true;
  }
  console.SetMode(buffer, ENABLE_PROCESSED_OUTPUT);
  return false;
}

}  // namespace host::win32
