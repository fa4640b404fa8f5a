#pragma once
// The machine shown in a real terminal through ncursesw: it draws page 0 of
// the active video segment, decodes the keyboard, and hands the terminal back
// as it found it on every way out.

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/posix/end_requests.h"
#include "host/posix/paced_clock.h"
#include "host/cells/frame_writer.h"
#include "host/terminal/key_decoder.h"
#include "pc/backend.h"

namespace host::terminal {

struct TerminalOptions {
  // The terminal's own 16 colours, not the PC's.
  bool terminal_palette = false;
  // Clicks are reported where the terminal can; without, the mouse keeps
  // selecting text as the terminal does it.
  bool mouse = true;
};

class TerminalBackend : public pc::Backend {
 public:
  // Why the program cannot run here (no terminal, too small), or nothing.
  static std::optional<std::string> Unusable();

  // The terminal on `in` and `out`: the process's own by default. Where it
  // has 256 colours or more, the PC's own 16 colours are shown, unless the
  // options ask for the terminal's own. `ends` takes the requests to end
  // while the terminal is the program's.
  explicit TerminalBackend(posix::EndRequests& ends, TerminalOptions options = {}, std::FILE* in = stdin,
                           std::FILE* out = stdout);
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // A terminal without colours is a monochrome adapter.
  bool HasColors() const { return colors_ > 0; }

  pc::Clock& GetClock() override { return clock_; }
  void Poll(std::vector<pc::Event>& out) override;
  void Wait() override;
  void Present(const pc::ScreenImage& image) override;
  // False while the terminal has not yet read the last frame.
  bool ReadyForFrame() override;

 private:
  // Curses and the signal handlers, with the signals they take blocked.
  void SetUp(const TerminalOptions& options);
  // Mouse reports, bracketed paste and a cursor colour that shows in the
  // entry, with their undoing in every restore.
  void SetModes(const TerminalOptions& options);
  // The handlers gone and the terminal as it was found.
  void HandBack();
  void ReadInput(std::vector<pc::Event>& out);
  // The terminal answers a device-attributes request only once it has read
  // everything sent before it: asked after each frame, the answer says the
  // frame has arrived. No backlog in the kernel or the network tells that.
  // False when it could not be asked.
  bool AskForAnswer();
  // At the end, with the modes undone, the terminal is asked once more, and
  // everything up to its answer (and the one still to come) is taken here,
  // not by the shell.
  void AwaitLastAnswer();
  void TakeWakeups();
  // Whether anything the terminal shows changed.
  bool Redraw(bool everything);
  // The control strings of the terminal curses has set up.
  cells::TerminalStrings Strings() const;
  cells::TerminalCell Look(std::uint8_t character, std::uint8_t attribute) const;
  void WriteOut(std::string_view bytes);

  posix::EndRequests& ends_;
  std::FILE* in_;
  std::FILE* out_;
  int in_fd_;
  int out_fd_;
  bool curses_ = false;  // newterm has run
  posix::PacedClock clock_;
  pc::Nanos escape_wait_;
  KeyDecoder decoder_;
  pc::Nanos last_input_ = 0;
  pc::Nanos last_poll_ = 0;
  bool poll_due_ = true;
  bool end_told_ = false;
  std::vector<pc::Event> decoded_;  // keys and clicks read while a frame waited
  bool answers_ = true;        // the terminal answers, as far as is known
  // Whether an answer is outstanding is kept with the signals: a stop takes it.
  pc::Nanos asked_at_ = 0;
  bool held_ = false;          // a frame waits for the answer
  bool utf8_ = true;
  int colors_ = 0;
  bool too_small_ = false;
  std::array<std::uint8_t, pc::kScreenBytes> shown_{};   // what the program last presented
  std::function<cells::Colour(int)> colour_;              // an ANSI colour as this terminal is asked for it
  bool direct_sgr_ = false;  // colours go out as SGR 38;2 and 48;2, which terminfo does not describe
  // Frames go out through it; curses' writes are told to it.
  cells::TerminalOutput output_{[this](std::string_view bytes) { WriteOut(bytes); }};
  std::optional<cells::FrameWriter> writer_;
  std::vector<cells::TerminalCell> cells_;                   // shown_ as the terminal shows it
  std::string frame_;                                     // the bytes of one frame
  std::string modes_off_;                                 // undoes the modes SetModes made
  std::string cursor_shape_;                              // the PC's blinking underline, where it is taken
  bool monochrome_ = false;
  int cursor_row_ = 1, cursor_column_ = 1;
  bool cursor_visible_ = false;
  bool drawn_cursor_visible_ = false;
};

}  // namespace host::terminal
