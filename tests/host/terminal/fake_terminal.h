#pragma once
// A whole terminal in memory for the backend's tests, made of the small
// fakes of each face: its bytes and clock, a small terminfo entry, curses's
// notice screen, the signals' flags and the session's set-up.

#include "host/terminal/fake_notice_screen.h"
#include "host/terminal/fake_signal_flags.h"
#include "host/terminal/fake_terminal_bytes.h"
#include "host/terminal/fake_terminal_session.h"
#include "host/terminal/fake_terminfo.h"

namespace testing_support {

class FakeTerminal : public FakeTerminalBytes,
                     public FakeTerminfo,
                     public FakeNoticeScreen,
                     public FakeSignalFlags,
                     public FakeTerminalSession {
 public:
  // An xterm with 256 colours and UTF-8, 80 x 25.
  FakeTerminal() : FakeNoticeScreen(Output()) {
    // The cursor runs past curses's width; a size or an end noted ends a wait.
    line_width = [this] { return columns; };
    signalled = [this] { return resized || end != pc::EndReason::None; };
  }
  FakeTerminal(const FakeTerminal&) = delete;
  FakeTerminal& operator=(const FakeTerminal&) = delete;

  // Notes a new size as SIGWINCH would.
  void Resize(int new_rows, int new_columns) {
    real_rows = new_rows;
    real_columns = new_columns;
    resized = true;
  }
};

}  // namespace testing_support
