#include "host/terminal/too_small_notice.h"

#include "pc/screen_notices.h"

namespace host::terminal {

void TooSmallNotice::Show(TerminalDevice& terminal, cells::FrameWriter& frames) {
  if (!shown_) {
    shown_ = true;
    // Curses draws the notice from a cleared screen, in normal attributes.
    std::string normal;
    frames.Normal(normal);
    terminal.Output().Frame(normal);
    terminal.DrawNotice({std::string(pc::kTooSmallNotice[0]), std::string(pc::kTooSmallNotice[1])});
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
