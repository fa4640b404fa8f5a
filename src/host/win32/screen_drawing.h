#pragma once
// The screen the program presented, and the way our buffer is made to show
// it: by attribute (the console's 16 colours) or by virtual-terminal
// sequences (the PC's own RGB), with as few calls as each can.

#include <windows.h>

#include <array>
#include <cstdint>

#include "pc/backend.h"

namespace host::win32 {

// What the program last presented.
struct ShownScreen {
  std::array<std::uint8_t, pc::kScreenBytes> cells{};
  bool monochrome = false;
  int cursor_row = 1, cursor_column = 1;
  bool cursor_visible = false;
};

class ScreenDrawing {
 public:
  virtual ~ScreenDrawing() = default;
  // The buffer shows `screen`'s cells; the cursor is the caller's.
  virtual void Draw(const ShownScreen& screen) = 0;
  // What the buffer shows is not known: the next frame draws it all.
  virtual void Forget() = 0;
  // The console's own calls drew over the screen.
  virtual void Overdrawn() = 0;
  // The window now has `info`'s size, and the console may have rewrapped
  // the buffer: what it moved past the screen is cleared.
  virtual void Resized(const CONSOLE_SCREEN_BUFFER_INFO& info) = 0;
};

}  // namespace host::win32
