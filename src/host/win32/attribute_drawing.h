#pragma once
// The screen drawn by attribute: each cell as a character and a console
// attribute, and of each row only the run of cells that changed.

#include <array>
#include <cstdint>

#include "host/cells/stand_ins.h"
#include "host/win32/console_api.h"
#include "host/win32/screen_drawing.h"

namespace host::win32 {

class AttributeDrawing : public ScreenDrawing {
 public:
  AttributeDrawing(ConsoleApi& console, HANDLE buffer, cells::Glyphs glyphs)
      : console_(console), buffer_(buffer), glyphs_(glyphs) {}

  void Draw(const ShownScreen& screen) override;
  void Forget() override { known_ = false; }
  void Overdrawn() override { known_ = false; }
  void Resized(const CONSOLE_SCREEN_BUFFER_INFO& info) override;

 private:
  void DrawRow(const ShownScreen& screen, int row, int first, int last);

  ConsoleApi& console_;
  HANDLE buffer_;
  cells::Glyphs glyphs_;
  std::array<std::uint16_t, pc::kScreenBytes / 2> drawn_{};  // what the console has, per cell
  bool known_ = false;
};

}  // namespace host::win32
