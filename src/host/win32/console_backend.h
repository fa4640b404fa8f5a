#pragma once
// The machine shown in the Windows console: page 0 of the active video
// segment drawn into a screen buffer of our own, the keyboard and the mouse
// taken from input events, and the user's screen buffer and input modes handed back on every
// way out.

#include <windows.h>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/cells/frame_writer.h"
#include "host/cells/stand_ins.h"
#include "host/win32/console_api.h"
#include "host/win32/end_requests.h"
#include "host/win32/paced_clock.h"
#include "pc/backend.h"

namespace host::win32 {

struct ConsoleOptions {
  // Where virtual-terminal output works, the PC's own RGB colours are shown,
  // unless this asks for the console's 16 by attribute.
  bool console_palette = false;
  // Left-button presses are clicks, with quick edit off while the program
  // runs; without, the mouse stays the console's, for selecting text.
  bool mouse = true;
  // The PC's glyphs as ASCII stand-ins; without, only where the console's
  // code page draws line drawing two columns wide.
  bool ascii = false;
};

class ConsoleBackend : public pc::Backend {
 public:
  // Why the program cannot run on this console (not a console, too small),
  // or nothing.
  static std::optional<std::string> Unusable(ConsoleApi& console);

  // `ends` takes the requests to end while the console is the program's.
  ConsoleBackend(ConsoleApi& console, EndRequests& ends, ConsoleOptions options = {});
  ~ConsoleBackend() override;
  ConsoleBackend(const ConsoleBackend&) = delete;
  ConsoleBackend& operator=(const ConsoleBackend&) = delete;

  // Draws with virtual-terminal sequences (else by attribute).
  bool VirtualTerminal() const { return virtual_terminal_; }
  bool TooSmall() const { return too_small_; }

  pc::Clock& GetClock() override { return clock_; }
  void Poll(std::vector<pc::Event>& out) override;
  void Wait() override;
  void Present(const pc::ScreenImage& image) override;

  // Hands the console back: the user's buffer active, the input modes as
  // they were. Safe to call more than once, and from a crash handler.
  void Restore();

 private:
  bool ProbeVirtualTerminal();
  void ReadInput();
  // A left-button press on the screen as a click; other mouse events, none.
  std::optional<pc::Event> ClickOf(const MOUSE_EVENT_RECORD& event);
  void CheckSize(bool resized);
  void BlankBeyondScreen(const CONSOLE_SCREEN_BUFFER_INFO& info);
  void Redraw(bool everything);
  void DrawBySequences();
  void DrawByAttribute();
  void DrawRowByAttribute(int row, int first, int last);
  void ShowTooSmall();
  void ShowCursor();
  void WriteSequences(std::string_view bytes);

  ConsoleApi& console_;
  EndRequests& ends_;
  PacedClock clock_;
  HANDLE input_;
  HANDLE user_;
  HANDLE own_ = INVALID_HANDLE_VALUE;
  DWORD saved_input_mode_ = 0;
  bool restored_ = false;
  bool virtual_terminal_ = false;
  DWORD cursor_size_ = 25;

  // Keys and clicks taken from the console, held while too small.
  std::deque<pc::Event> input_events_;
  bool mouse_ = true;
  cells::Glyphs glyphs_ = cells::Glyphs::kAll;
  DWORD buttons_ = 0;  // the mouse buttons held, as the last mouse event had them
  bool resized_ = false;
  bool end_told_ = false;
  pc::Nanos last_read_ = 0;
  bool read_due_ = true;

  bool too_small_ = false;
  int notice_columns_ = 0, notice_rows_ = 0;  // the window's size the notice was drawn for
  std::array<std::uint8_t, pc::kScreenBytes> shown_{};  // what the program last presented
  std::array<std::uint16_t, pc::kScreenBytes / 2> drawn_{};  // what the console has, per cell
  bool drawn_valid_ = false;
  // With sequences, frames are drawn by the writer every host shares; the
  // console's own calls that draw are told to its output.
  cells::TerminalOutput vt_output_{[this](std::string_view bytes) { WriteSequences(bytes); }};
  std::optional<cells::FrameWriter> writer_;
  std::vector<cells::TerminalCell> cells_;  // shown_ as the sequences draw it
  bool monochrome_ = false;
  int cursor_row_ = 1, cursor_column_ = 1;
  bool cursor_visible_ = false;
  // The cursor as the console has it: hidden from the start.
  bool position_valid_ = false;
  int shown_cursor_row_ = 0, shown_cursor_column_ = 0;
  bool shown_cursor_visible_ = false;
};

}  // namespace host::win32
