#pragma once
// The notice of a console window too small to show the screen, while
// running. It is written over our buffer by attribute; the frames wait
// until the screen fits.

#include <windows.h>

#include "host/win32/console_api.h"
#include "host/win32/console_coordinates.h"

namespace host::win32 {

class TooSmallNotice {
 public:
  // Whether the console shows the notice rather than the screen.
  bool Shown() const { return shown_; }
  // The notice written over `buffer`, its words wrapped into the window,
  // where it is not up yet or was drawn for a window of another size than
  // `window`: true where it was written now, and what the buffer showed is
  // gone.
  bool Show(ConsoleApi& console, HANDLE buffer, WindowSize window);
  // The screen fits again: true where the notice was up, and the screen
  // must be drawn anew.
  bool Lift();

 private:
  bool shown_ = false;
  WindowSize drawn_for_;  // the window's size the notice was drawn for
};

}  // namespace host::win32
