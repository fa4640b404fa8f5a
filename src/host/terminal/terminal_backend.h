#pragma once
// The machine shown in a real terminal: it draws page 0 of the active video
// segment, decodes the keyboard, and hands the terminal back as it found it
// on every way out.

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/cells/frame_writer.h"
#include "host/posix/end_requests.h"
#include "host/posix/paced_clock.h"
#include "host/terminal/cell_look.h"
#include "host/terminal/colour_policy.h"
#include "host/terminal/frame_flow.h"
#include "host/terminal/input_pump.h"
#include "host/terminal/terminal_device.h"
#include "host/terminal/terminal_environment.h"
#include "host/terminal/terminal_modes.h"
#include "host/terminal/too_small_notice.h"
#include "pc/backend.h"

namespace host::terminal {

struct LiveTerminal;

struct TerminalOptions {
  // The terminal's own 16 colours, not the PC's.
  bool terminal_palette = false;
  // Clicks are reported where the terminal can; without, the mouse keeps
  // selecting text as the terminal does it.
  bool mouse = true;
  // The PC's glyphs as ASCII stand-ins, on any terminal; without, only where
  // the terminal draws line drawing two columns wide, as a probe at the
  // start finds out (or, without UTF-8, an East Asian locale says).
  bool ascii = false;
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
  // On `terminal`, which outlives the backend.
  TerminalBackend(TerminalOptions options, const TerminalEnvironment& environment, TerminalDevice terminal);
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // A terminal without colours is a monochrome adapter.
  bool HasColors() const { return colours_.Colours() > 0; }
  // How the colours are asked of the terminal, as chosen at the start.
  const ColourPolicy& Colours() const { return colours_; }

  pc::Clock& GetClock() override { return clock_; }
  void Poll(std::vector<pc::Event>& out) override;
  void Wait() override;
  void Present(const pc::ScreenImage& image) override;
  // False while the terminal has not yet read the last frame.
  bool ReadyForFrame() override;

 private:
  TerminalBackend(posix::EndRequests& ends, TerminalOptions options, const TerminalEnvironment& environment,
                  std::FILE* in, std::FILE* out);
  TerminalBackend(TerminalOptions options, const TerminalEnvironment& environment,
                  std::unique_ptr<LiveTerminal> owned);
  // Curses, the signal handlers, the colours and the modes, with the
  // signals the handlers take held until the way back is known.
  void SetUp(const TerminalOptions& options);
  // The handlers gone and the terminal as it was found.
  void HandBack();
  // What the terminal sent, into `out`: keys, the answers, its hangup.
  void ReadInput(std::vector<pc::Event>& out);
  void TakeWakeups();
  // While the notice stands: what the terminal sent read and held, but for
  // F3, which goes into `out`, and the clicks, which are dropped.
  void TakeWhileTooSmall(std::vector<pc::Event>& out);
  // Whether anything the terminal shows changed.
  bool Redraw(bool everything);
  // What the terminal said of the width probe, and the probe over once its
  // request has been answered or given up.
  void TakeReport(const CursorReport& report);
  // The width probe sent, where it is made at all.
  void Probe();
  void EndProbe();
  void EndProbeAtBound();
  // How long the first screen may still wait for the probe's answer, while
  // it does.
  std::optional<pc::Nanos> FirstScreenWait();

  std::unique_ptr<LiveTerminal> owned_;  // the real terminal, where it is the backend's
  TerminalDevice terminal_;
  TerminalEnvironment environment_;
  posix::PacedClock clock_;
  InputPump input_;
  FrameFlow flow_;
  TooSmallNotice notice_;
  ColourPolicy colours_;
  std::optional<CellLook> look_;
  std::optional<cells::FrameWriter> writer_;
  pc::Nanos last_poll_ = 0;
  bool poll_due_ = true;
  bool end_told_ = false;
  std::vector<pc::Event> decoded_;  // keys and clicks read while a frame waited or the notice stood
  // What the program last presented, and as the terminal shows it.
  std::array<std::uint8_t, pc::kScreenBytes> shown_{};
  bool monochrome_ = false;
  int cursor_row_ = 1, cursor_column_ = 1;
  bool cursor_visible_ = false;
  bool drawn_cursor_visible_ = false;
  std::string probe_;        // the width probe's bytes, or none
  bool probing_ = false;     // the width probe's answer is due
  pc::Nanos probe_asked_at_ = 0;
  bool drawn_ = false;       // a frame has gone out
  bool idle_ = false;        // the program has waited since the last frame
  bool look_changed_ = false;  // the glyphs changed after a frame had gone out
  std::vector<cells::TerminalCell> cells_;
  std::size_t frame_bytes_ = 0;  // the last frame's
  TerminalModes modes_;         // the modes SetUp made, with their undoing
};

}  // namespace host::terminal
