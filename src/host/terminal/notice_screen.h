#pragma once
// Curses's screen, which draws only the notice of a terminal too small.

#include <string>
#include <vector>

namespace host::terminal {

class NoticeScreen {
 public:
  NoticeScreen() = default;
  NoticeScreen(const NoticeScreen&) = delete;
  NoticeScreen& operator=(const NoticeScreen&) = delete;
  virtual ~NoticeScreen() = default;

  virtual int Rows() = 0;
  virtual int Columns() = 0;
  // The terminal's new size taken, at most 80 x 25, the screen to be redrawn.
  virtual void TakeSize() = 0;
  // `lines` on a screen cleared, from the top left, in normal attributes:
  // the terminal's output is told it was overdrawn.
  virtual void DrawNotice(const std::vector<std::string>& lines) = 0;
  // The output is told the pen may have changed with it.
  virtual void ShowCursor(bool visible) = 0;
  virtual void Refresh() = 0;
};

}  // namespace host::terminal
