#include "host/terminal/too_small_notice.h"

#include "host/notices/screen_notices.h"

namespace host::terminal {

void TooSmallNotice::Show(TerminalDevice& terminal, cells::FrameWriter& frames) {
  // Drawn again for a new size, wrapped into it.
  const int columns = terminal.Columns(), rows = terminal.Rows();
  if (!shown_ || stale_ || columns != columns_ || rows != rows_) {
    stale_ = false;
    // Curses draws the notice from a cleared screen, in normal attributes.
    if (!shown_) {
      std::string normal;
      frames.Normal(normal);
      terminal.Output().Frame(normal);
    }
    shown_ = true;
    columns_ = columns;
    rows_ = rows;
    terminal.DrawNotice(notices::TooSmallNoticeLines(columns, rows));
  }
  terminal.ShowCursor(false);
  terminal.Refresh();
}

bool TooSmallNotice::Lift() {
  const bool was = shown_;
  shown_ = false;
  return was;
}

}  // namespace host::terminal
