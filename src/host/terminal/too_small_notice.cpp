#include "host/terminal/too_small_notice.h"

namespace host::terminal {

void TooSmallNotice::Show(TerminalDevice& terminal, FrameWriter& frames) {
  if (!shown_) {
    shown_ = true;
    // Curses draws the notice from a cleared screen, in normal attributes.
    std::string normal;
    frames.Normal(normal);
    terminal.Write(normal);
    terminal.DrawNotice({std::string(kTooSmall) + ".", "Make the terminal larger to go on."});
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
