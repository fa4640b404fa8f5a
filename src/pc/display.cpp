#include "pc/display.h"

namespace pc {

void Display::ShowDueFrame() {
  // Nothing new to show needs no look at the clock: a long file read has a
  // check point every record.
  if (page_.ChangeCount() == shown_changes_) return;
  if (backend_.GetClock().Now() - last_shown_ >= page_.FramePeriod()) ShowFrame();
}

void Display::Show(bool even_if_busy) {
  Clock& clock = backend_.GetClock();
  last_shown_ = clock.Now();
  const std::uint64_t changes = page_.ChangeCount();
  if (changes == shown_changes_) return;
  // A frame is shown no sooner than the PC would have shown it. A frame the
  // screen cannot take yet keeps that pace too; only what reaches the screen
  // adapts.
  clock.CatchUp();
  if (!backend_.ReadyForFrame() && !even_if_busy) return;
  shown_changes_ = changes;
  backend_.Present(page_.Image());
}

}  // namespace pc
