#pragma once
// What the backend asks of the terminal, behind an interface: its bytes in
// and out, its size, its terminfo entry and curses, and the signals noted for
// it. The real one is CursesTerminal; the tests have a fake of their own.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/cells/terminal_output.h"
#include "pc/backend.h"
#include "pc/clock.h"

namespace host::terminal {

// What a look at the terminal's input found.
struct InputState {
  bool failed = false;   // the look itself failed, not for a signal
  bool readable = false;
  bool hung_up = false;  // the terminal has gone or failed
  bool invalid = false;  // the descriptor is not open
};

// A line-drawing character as the terminal shows it: from its alternate set,
// or the plain character curses puts in its stead.
struct AlternateGlyph {
  char glyph = ' ';
  bool alternate = false;
};

class TerminalDevice {
 public:
  TerminalDevice() = default;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;
  virtual ~TerminalDevice() = default;

  // The way of the frames to the terminal, by Write. A device says there
  // whatever it writes past it (curses showing the cursor or drawing the
  // notice), so that the frame writer knows of it with no caller telling.
  cells::TerminalOutput& Output() { return output_; }

  // Curses set up with the signal handlers, its character modes and colours;
  // std::runtime_error saying why where it cannot be.
  virtual void Open() = 0;
  // Open has succeeded.
  virtual bool Opened() const = 0;
  // The handlers' signals wait (`every`: all signals) until ReleaseSignals.
  virtual void HoldSignals(bool every) = 0;
  virtual void ReleaseSignals() = 0;
  // `hand_back` undoes the modes the program made and leaves the terminal in
  // its own colours, and `after` (the cursor's shape) follows curses's own
  // restore: written on every way out (on the normal one, `hand_back` by the
  // backend itself). `off` undoes the modes around a stop by Ctrl-Z, after
  // which `on` makes them again. Called again when they change.
  virtual void ProtectModes(std::string_view hand_back, std::string_view after, std::string_view off,
                            std::string_view on) = 0;
  // The handlers gone: what comes now acts by its default.
  virtual void RemoveHandlers() = 0;
  // Curses ended where it was open, and the terminal's modes as found.
  virtual void Close() = 0;

  // Up to `size` bytes read: how many, 0 where the terminal has gone, -1
  // where a signal came first.
  virtual long Read(char* buffer, std::size_t size) = 0;
  // All of `bytes` written; false where the terminal has gone.
  virtual bool Write(std::string_view bytes) = 0;
  // The input within `timeout_ms` (0: now). Without `keys`, a hangup alone.
  virtual InputState LookAtInput(int timeout_ms, bool keys) = 0;
  // Sleeps until a signal is noted, keys come (with `keys`), the terminal
  // hangs up or `timeout_ms` has passed (-1: no bound).
  virtual void Wait(bool keys, int timeout_ms) = 0;
  // The monotonic clock, and a coarse one that is cheaper to read.
  virtual pc::Nanos Now() = 0;
  virtual pc::Nanos CoarseNow() = 0;

  // Terminfo: a capability's string (empty where there is none), flag and
  // number (below 0 where there is none), a string with its parameters
  // filled in (nothing where that fails), and the colours curses started.
  virtual std::string_view String(const char* name) = 0;
  virtual bool Flag(const char* name) = 0;
  virtual int Number(const char* name) = 0;
  virtual std::optional<std::string> Format(std::string_view capability, int first, int second = 0) = 0;
  virtual std::optional<std::string> Format(std::string_view capability, const char* text) = 0;
  // 0 where the terminal has no colours, else how many terminfo gives.
  virtual int Colours() = 0;
  // The character set is UTF-8.
  virtual bool Utf8() = 0;
  // The line-drawing character of `vt100` (the VT100's own letter for it:
  // 'q' the horizontal line, ...).
  virtual AlternateGlyph Alternate(char vt100) = 0;

  // Curses's screen, which draws only the notice of a terminal too small.
  virtual int Rows() = 0;
  virtual int Columns() = 0;
  // The terminal's new size taken, at most 80 x 25, the screen to be redrawn.
  virtual void TakeSize() = 0;
  // `lines` on a screen cleared, from the top left, in normal attributes:
  // the screen overdrawn.
  virtual void DrawNotice(const std::vector<std::string>& lines) = 0;
  // The pen may change with it.
  virtual void ShowCursor(bool visible) = 0;
  virtual void Refresh() = 0;

  // The requests noted: None or the first reason to end; a new size came
  // (TakeWakeups takes it, and wakes no longer for what came).
  virtual pc::EndReason EndRequest() = 0;
  // An end for `reason` (the terminal gone), unless one came first.
  virtual void NoteEnd(pc::EndReason reason) = 0;
  virtual bool Resized() = 0;
  virtual bool TakeWakeups() = 0;
  // What a stop or a fatal signal must know: whether the terminal answers,
  // whether an answer is due and by when (on Now's clock). A stop takes the
  // answer, and may find the terminal answers nothing: both are read back.
  virtual void SetAnswers(bool answers) = 0;
  virtual bool Answers() = 0;
  virtual void SetAwaiting(bool awaiting) = 0;
  virtual bool Awaiting() = 0;
  virtual void SetAnswerDue(pc::Nanos by) = 0;
  // The process went on after a stop since the last call: the terminal may
  // be another one.
  virtual bool TakeResumed() = 0;

 private:
  cells::TerminalOutput output_{[this](std::string_view bytes) { Write(bytes); }};
};

}  // namespace host::terminal
