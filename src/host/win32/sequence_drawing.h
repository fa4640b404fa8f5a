#pragma once
// The screen drawn by virtual-terminal sequences, by the frame writer every
// host shares: the PC's exact colours, and only the bytes that change what
// the console shows.

#include <string_view>
#include <vector>

#include "host/cells/frame_writer.h"
#include "host/cells/stand_ins.h"
#include "host/cells/terminal_output.h"
#include "host/win32/console_api.h"
#include "host/win32/console_cursor.h"
#include "host/win32/screen_drawing.h"

namespace host::win32 {

class SequenceDrawing : public ScreenDrawing {
 public:
  // The writer leaves `cursor` where the frame puts it.
  SequenceDrawing(ConsoleApi& console, HANDLE buffer, ConsoleCursor& cursor, cells::Glyphs glyphs);
  SequenceDrawing(const SequenceDrawing&) = delete;
  SequenceDrawing& operator=(const SequenceDrawing&) = delete;

  void Draw(const ShownScreen& screen) override;
  void Forget() override { known_ = false; }
  void Overdrawn() override;
  void Resized(const CONSOLE_SCREEN_BUFFER_INFO&) override {}  // the redraw clears it all

 private:
  void Write(std::string_view bytes);

  ConsoleApi& console_;
  HANDLE buffer_;
  ConsoleCursor& cursor_;
  cells::Glyphs glyphs_;
  // The console's own calls that draw are told to the output.
  cells::TerminalOutput output_{[this](std::string_view bytes) { Write(bytes); }};
  cells::FrameWriter writer_;
  std::vector<cells::TerminalCell> cells_;  // the screen as the sequences draw it
  bool known_ = false;
};

}  // namespace host::win32
