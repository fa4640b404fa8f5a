#pragma once
// The console's mouse events as the program's clicks: a press of the left
// button on the screen, single or the second of a double click.

#include <windows.h>

#include <optional>

#include "pc/backend.h"

namespace host::win32 {

class MouseClicks {
 public:
  // Without `mouse` the mouse stays the console's, and nothing is a click.
  explicit MouseClicks(bool mouse) : mouse_(mouse) {}

  // The click `event` is, or none: motion, a wheel, a release, another
  // button, a press off the screen.
  std::optional<pc::Event> Of(const MOUSE_EVENT_RECORD& event);

 private:
  bool mouse_;
  DWORD buttons_ = 0;  // the mouse buttons held, as the last mouse event had them
};

}  // namespace host::win32
