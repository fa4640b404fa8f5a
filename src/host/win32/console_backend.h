#pragma once
// The machine shown in the Windows console: page 0 of the active video
// segment drawn into a screen buffer of our own, the keyboard and the mouse
// taken from input events, and the user's screen buffer and input modes
// handed back on every way out. The rooms it stands on do one job each; this
// one says when.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/win32/console_api.h"
#include "host/win32/console_cursor.h"
#include "host/win32/console_takeover.h"
#include "host/win32/end_requests.h"
#include "host/win32/input_hold.h"
#include "host/win32/input_pump.h"
#include "host/win32/paced_clock.h"
#include "host/win32/screen_drawing.h"
#include "host/win32/too_small_notice.h"
#include "pc/backend.h"

namespace host::win32 {

struct ConsoleOptions {
  // Where virtual-terminal output works, the PC's own RGB colours are shown,
  // unless this asks for the terminal's own 16: the console's, by attribute.
  bool terminal_palette = false;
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
  bool TooSmall() const { return notice_.Shown(); }

  pc::Clock& GetClock() override { return clock_; }
  void Poll(std::vector<pc::Event>& out) override;
  void Wait() override;
  void Present(const pc::ScreenImage& image) override;

  // Hands the console back: the user's buffer active, the input modes as
  // they were. Safe to call more than once, and from a crash handler.
  void Restore() { takeover_.Restore(); }

 private:
  // What the console holds, read into the hold.
  void ReadInput();
  // The window kept at the buffer's top left, and the notice or the screen
  // shown as its size allows (`resized`: the screen is drawn anew).
  void CheckSize(bool resized);
  void Redraw(bool everything);

  ConsoleApi& console_;
  EndRequests& ends_;
  PacedClock clock_;
  ConsoleTakeover takeover_;
  ConsoleCursor cursor_;
  InputPump input_;
  InputHold hold_;
  TooSmallNotice notice_;
  std::unique_ptr<ScreenDrawing> drawing_;
  bool virtual_terminal_ = false;
  bool resized_ = false;  // a resize event was read and not yet told
  bool end_told_ = false;
  ShownScreen shown_;
};

}  // namespace host::win32
