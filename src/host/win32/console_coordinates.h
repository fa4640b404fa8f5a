#pragma once
// The console's coordinates as the rooms of the backend share them: the
// PC's screen is drawn at the buffer's top left, and the window is measured
// in cells.

#include <windows.h>

namespace host::win32 {

struct WindowSize {
  int columns = 0;
  int rows = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

inline WindowSize SizeOf(const SMALL_RECT& window) {
  return {window.Right - window.Left + 1, window.Bottom - window.Top + 1};
}

inline SHORT Short(int value) { return static_cast<SHORT>(value); }

// A window of `size` at the buffer's top left.
inline SMALL_RECT AtTopLeft(WindowSize size) { return SMALL_RECT{0, 0, Short(size.columns - 1), Short(size.rows - 1)}; }

}  // namespace host::win32
