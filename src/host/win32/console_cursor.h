#pragma once
// The console's cursor in our buffer: placed and shown as the PC keeps it,
// with only the calls that change it, and hidden from the start.

#include <windows.h>

#include "host/win32/console_api.h"

namespace host::win32 {

class ConsoleCursor {
 public:
  // The cursor of `buffer`, whose size it keeps.
  ConsoleCursor(ConsoleApi& console, HANDLE buffer);

  void Hide();
  // Text written has moved it: where it stands is not known.
  void Lost() { position_known_ = false; }
  // A frame's sequences left it at `row`, `column` (1-based).
  void PlacedAt(int row, int column);
  // At `row`, `column` (1-based), shown or hidden.
  void Show(int row, int column, bool visible);

 private:
  ConsoleApi& console_;
  HANDLE buffer_;
  DWORD size_ = 25;
  bool position_known_ = false;
  int row_ = 0, column_ = 0;
  bool visible_ = false;
};

}  // namespace host::win32
