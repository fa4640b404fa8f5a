#pragma once
// The terminal's bytes in memory: what it was sent, the input it is to send,
// its answers to the program's questions, and a clock that moves only when
// told or slept on.

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/terminal/terminal_bytes.h"

namespace testing_support {

class FakeTerminalBytes : public host::terminal::TerminalBytes {
 public:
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

  // The width of a line, at which the cursor runs past its end.
  std::function<int()> line_width = [] { return 80; };
  // A signal has been noted, which ends a wait at once.
  std::function<bool()> signalled = [] { return false; };

  long Read(char* buffer, std::size_t size) override;
  bool Write(std::string_view bytes) override;
  host::terminal::InputState LookAtInput(int timeout_ms, bool keys) override;
  void Wait(bool keys, int timeout_ms) override;
  pc::Nanos Now() override { return now; }
  pc::Nanos CoarseNow() override { return now; }

 private:
  void FollowCursor(std::string_view bytes);
  // Lets up to `timeout_ms` pass (-1: no bound) until input comes from `later`.
  void PassUntilInput(int timeout_ms);
  void AnswerByItself(const std::string& answer);
  std::string sequence_;  // an escape sequence begun in an earlier write
};

}  // namespace testing_support
