#include "host/terminal/too_small_notice.h"

#include "host/notices/screen_notices.h"

namespace host::terminal {

void TooSmallNotice::Show(NoticeScreen& screen, cells::FrameWriter& frames) {
  // Drawn again for a new size, wrapped into it.
  const int columns = screen.Columns(), rows = screen.Rows();
  if (!shown_ || stale_ || columns != columns_ || rows != rows_) {
    stale_ = false;
    // Curses draws the notice from a cleared screen, in normal attributes.
    if (!shown_) frames.Normal();
    shown_ = true;
    columns_ = columns;
    rows_ = rows;
    screen.DrawNotice(notices::TooSmallNoticeLines(columns, rows));
  }
  screen.ShowCursor(false);
  screen.Refresh();
}

bool TooSmallNotice::Lift() {
  const bool was = shown_;
  shown_ = false;
  return was;
}

}  // namespace host::terminal
