#pragma once
// The terminal taken and handed back: curses, the signal handlers and what
// they write on every way out.

#include <string_view>

namespace host::terminal {

class TerminalSession {
 public:
  TerminalSession() = default;
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  virtual ~TerminalSession() = default;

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
};

}  // namespace host::terminal
