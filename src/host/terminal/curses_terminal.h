#pragma once
// The real terminal: its descriptors, its terminfo entry and ncursesw, and
// the signal handlers that hand it back on every way out.

#include <signal.h>

#include <cstdio>
#include <optional>
#include <string>

#include "host/posix/end_requests.h"
#include "host/terminal/notice_screen.h"
#include "host/terminal/signal_flags.h"
#include "host/terminal/terminal_bytes.h"
#include "host/terminal/terminal_session.h"
#include "host/terminal/terminfo_entry.h"
#include "host/terminal/terminal_environment.h"

namespace host::terminal {

// One class for all the terminal's faces, as curses holds them together.
class CursesTerminal : public TerminalSession,
                       public TerminalBytes,
                       public TerminfoEntry,
                       public NoticeScreen,
                       public SignalFlags {
 public:
  // Why the program cannot run on the process's own terminal (none, too
  // small), or nothing.
  static std::optional<std::string> Unusable();

  // The terminal on `in` and `out`, which must be able to place the cursor
  // and clear the screen: std::runtime_error saying why not. One terminal
  // at a time: std::logic_error while another is open. `ends` takes the
  // requests to end while it is open.
  CursesTerminal(const TerminalEnvironment& environment, posix::EndRequests& ends, std::FILE* in, std::FILE* out);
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

  long Read(char* buffer, std::size_t size) override;
  bool Write(std::string_view bytes) override;
  InputState LookAtInput(int timeout_ms, bool keys) override;
  void Wait(bool keys, int timeout_ms) override;
  pc::Nanos Now() override;
  pc::Nanos CoarseNow() override;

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

  pc::EndReason EndRequest() override { return ends_.Reason(); }
  void NoteEnd(pc::EndReason reason) override { ends_.Note(reason); }
  bool Resized() override;
  bool TakeWakeups() override;
  void SetAnswers(bool answers) override;
  bool Answers() override;
  void SetAwaiting(bool awaiting) override;
  bool Awaiting() override;
  void SetAnswerDue(pc::Nanos by) override;
  bool TakeResumed() override;

 private:
  std::string term_;  // TERM, for what is said of it
  posix::EndRequests& ends_;
  std::FILE* in_;
  std::FILE* out_;
  int in_fd_;
  int out_fd_;
  bool utf8_ = true;
  bool curses_ = false;  // newterm has run
  int colours_ = 0;
  sigset_t before_hold_{};
};

}  // namespace host::terminal
