#pragma once
// The notice of a terminal too small to show the screen, at start and
// while running, its words wrapped into the size there is. Curses draws it;
// the frames wait until the screen fits.

#include <string>

#include "host/cells/frame_writer.h"
#include "host/terminal/notice_screen.h"

namespace host::terminal {

class TooSmallNotice {
 public:
  // Whether the terminal shows the notice rather than the screen.
  bool Shown() const { return shown_; }
  // The notice drawn where it is not yet up, after the frames' own writing
  // has gone back to normal attributes; the cursor hidden on every call.
  void Show(NoticeScreen& screen, cells::FrameWriter& frames);
  // The screen fits again: true where the notice was up, and the screen
  // must be drawn anew.
  bool Lift();
  // Something else wrote over the notice: the next Show draws it again.
  void Overdrawn() { stale_ = true; }

 private:
  bool shown_ = false;
  int columns_ = 0, rows_ = 0;  // the size it was drawn for
  bool stale_ = false;
};

}  // namespace host::terminal
