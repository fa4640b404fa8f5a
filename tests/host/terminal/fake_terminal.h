#pragma once
// A terminal in memory for the backend's tests: the bytes it was sent, the
// input it is to send, a clock that moves only when told or slept on, a
// small terminfo entry of its own, curses's notice and the signals noted.

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/terminal/terminal_device.h"

namespace testing_support {

class FakeTerminal : public host::terminal::TerminalDevice {
 public:
  // An xterm with 256 colours and UTF-8, 80 x 25.
  FakeTerminal();

  // Terminfo as the test sets it: a string ("" takes it away), a flag, a number.
  std::map<std::string, std::string> strings;
  std::map<std::string, bool> flags;
  std::map<std::string, int> numbers;
  int colours = 256;
  bool utf8 = true;

  // What the terminal was sent, since the last Take.
  std::string Take();
  std::string written;
  // Where what it was sent has put the cursor, 1-based, as an xterm would:
  // moves, the clear and written characters followed, other sequences
  // taken to leave it. 0 where a write ran past the last column.
  int cursor_row = 1, cursor_column = 1;
  // The terminal answers each device-attributes request by itself once it
  // has read it, or only when Answer() is called.
  bool answers_by_itself = false;
  // How late its answers come, as over a link with that delay.
  pc::Nanos answer_delay = 0;
  int asked = 0;      // requests sent, all told
  void Answer();      // the answer to one request, as the next input
  // Asked for the cursor's place (CSI 6 n), a terminal that answers by itself
  // reports it where the cursor stands, a character of the line drawing
  // having moved it `line_columns` on; no report where `reports_place` is
  // false.
  int line_columns = 1;
  bool reports_place = true;
  int places_asked = 0;
  void Type(const std::string& bytes) { input.push_back(bytes); }
  std::deque<std::string> input;
  // Input that comes `after` from now, as over a link with that delay: a
  // look at the input or a wait that lasts until then takes it.
  void TypeLater(pc::Nanos after, const std::string& bytes) { later.emplace_back(now + after, bytes); }
  std::vector<std::pair<pc::Nanos, std::string>> later;
  bool hung_up = false;

  pc::Nanos now = 1'000'000'000;
  void Advance(pc::Nanos by) { now += by; }
  std::vector<int> waits;  // each Wait's timeout
  // Run at the start of each Wait: the user acting while the program waits.
  std::function<void()> on_wait;

  // The terminal's real size; Resize notes a new size as SIGWINCH would.
  int real_rows = 25, real_columns = 80;
  void Resize(int rows, int columns);
  // Curses's screen.
  int rows = 25, columns = 80;
  std::vector<std::string> notice;
  int notices = 0;  // times the notice was drawn
  bool cursor_visible = false;
  int refreshes = 0;

  pc::EndReason end = pc::EndReason::None;
 private:
  void FollowCursor(std::string_view bytes);
  // Lets up to `timeout_ms` pass (-1: no bound) until input comes from `later`.
  void PassUntilInput(int timeout_ms);
  void AnswerByItself(const std::string& answer);
  std::string sequence_;  // an escape sequence begun in an earlier write

 public:
  bool resized = false;
  bool awaiting = false;
  bool stop_answers = false;  // what a stop would know of the answers
  pc::Nanos answer_due = 0;
  // As a stop's handler leaves things once the process goes on: no answer
  // due (taken, or with `silent` found not to come), a new size to take.
  void Resume(bool silent = false);
  bool resumed = false;

  bool opened = false, closed = false;
  std::string protected_hand_back, protected_after, protected_off, protected_on;

  void Open() override { opened = true; }
  bool Opened() const override { return opened; }
  void HoldSignals(bool) override {}
  void ReleaseSignals() override {}
  void ProtectModes(std::string_view hand_back, std::string_view after, std::string_view off,
                    std::string_view on) override;
  void RemoveHandlers() override {}
  void Close() override { closed = true; }

  long Read(char* buffer, std::size_t size) override;
  bool Write(std::string_view bytes) override;
  host::terminal::InputState LookAtInput(int timeout_ms, bool keys) override;
  void Wait(bool keys, int timeout_ms) override;
  pc::Nanos Now() override { return now; }
  pc::Nanos CoarseNow() override { return now; }

  std::string_view String(const char* name) override;
  bool Flag(const char* name) override;
  int Number(const char* name) override;
  // %i, %p1%d, %p2%d and %p1%s: all the entry's strings use.
  std::optional<std::string> Format(std::string_view capability, int first, int second) override;
  std::optional<std::string> Format(std::string_view capability, const char* text) override;
  int Colours() override { return colours; }
  bool Utf8() override { return utf8; }
  // The VT100's letter itself, from the alternate set, but for 'a', which
  // this terminal lacks: curses puts ':' in its stead.
  host::terminal::AlternateGlyph Alternate(char vt100) override;

  int Rows() override { return rows; }
  int Columns() override { return columns; }
  void TakeSize() override;
  // As curses does them, they are told to the output.
  void DrawNotice(const std::vector<std::string>& lines) override;
  void ShowCursor(bool visible) override;
  void Refresh() override { ++refreshes; }

  pc::EndReason EndRequest() override { return end; }
  void NoteEnd(pc::EndReason reason) override;
  bool Resized() override { return resized; }
  bool TakeWakeups() override;
  void SetAnswers(bool value) override { stop_answers = value; }
  bool Answers() override { return stop_answers; }
  void SetAwaiting(bool value) override { awaiting = value; }
  bool Awaiting() override { return awaiting; }
  void SetAnswerDue(pc::Nanos by) override { answer_due = by; }
  bool TakeResumed() override;
};

}  // namespace testing_support
