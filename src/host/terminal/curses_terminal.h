#pragma once
// The real terminal's curses: its terminfo entry, the screen of the notice,
// and the session that starts curses with the signal handlers that hand the
// terminal back on every way out.

#include <signal.h>

#include <cstdio>
#include <optional>
#include <string>

#include "host/cells/terminal_output.h"
#include "host/posix/end_requests.h"
#include "host/terminal/notice_screen.h"
#include "host/terminal/terminal_session.h"
#include "host/terminal/terminfo_entry.h"
#include "host/terminal/terminal_environment.h"

namespace host::terminal {

// One class for the faces curses holds together.
class CursesTerminal : public TerminalSession, public TerminfoEntry, public NoticeScreen {
 public:
  // Why the program cannot run on the process's own terminal (none, too
  // small), or nothing.
  static std::optional<std::string> Unusable();

  // The terminal on `in` and `out`, which must be able to place the cursor
  // and clear the screen: std::runtime_error saying why not. One terminal
  // at a time: std::logic_error while another is open. `ends` takes the
  // requests to end while it is open; `output` is told what curses draws.
  CursesTerminal(const TerminalEnvironment& environment, posix::EndRequests& ends, std::FILE* in, std::FILE* out,
                 cells::TerminalOutput& output);
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  void Open() override;
  bool Opened() const override { return curses_; }
  void HoldSignals(bool every) override;
  void ReleaseSignals() override;
  void ProtectModes(std::string_view hand_back, std::string_view after, std::string_view off,
                    std::string_view on) override;
  void RemoveHandlers() override;
  void Close() override;

  std::string_view String(const char* name) override;
  bool Flag(const char* name) override;
  int Number(const char* name) override;
  std::optional<std::string> Format(std::string_view capability, int first, int second) override;
  std::optional<std::string> Format(std::string_view capability, const char* text) override;
  int Colours() override { return colours_; }
  bool Utf8() override { return utf8_; }
  AlternateGlyph Alternate(char vt100) override;

  int Rows() override;
  int Columns() override;
  void TakeSize() override;
  void DrawNotice(const std::vector<std::string>& lines) override;
  void ShowCursor(bool visible) override;
  void Refresh() override;

 private:
  std::string term_;  // TERM, for what is said of it
  posix::EndRequests& ends_;
  std::FILE* in_;
  std::FILE* out_;
  cells::TerminalOutput& output_;
  int in_fd_;
  int out_fd_;
  bool utf8_ = true;
  bool curses_ = false;  // newterm has run
  int colours_ = 0;
  sigset_t before_hold_{};
};

}  // namespace host::terminal
