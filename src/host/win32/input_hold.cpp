#include "host/win32/input_hold.h"

#include <algorithm>

#include "host/notices/screen_notices.h"

namespace host::win32 {

bool InputHold::ReadDue(pc::Nanos now) {
  // Check points come a few hundred nanoseconds apart in a busy loop: the
  // console is asked at most once a millisecond, and at once after a wait.
  if (!read_due_ && now - last_read_ < kPollInterval) return false;
  read_due_ = false;
  last_read_ = now;
  return true;
}

void InputHold::Hold(const std::vector<pc::Event>& events, bool too_small) {
  for (const pc::Event& event : events) {
    // While the notice stands, a click is on the notice, not on the screen.
    if (too_small && event.kind == pc::Event::Kind::Click) continue;
    if (events_.size() < kMostHeldKeys || notices::ActsWhileTooSmall(event)) events_.push_back(event);
  }
}

void InputHold::Release(std::vector<pc::Event>& out, bool too_small) {
  // While the screen is too small to show, keys wait: none may act unseen,
  // but F3, which loses nothing, acts at once.
  if (too_small) {
    const auto held = std::stable_partition(events_.begin(), events_.end(),
                                            [](const pc::Event& event) { return !notices::ActsWhileTooSmall(event); });
    out.insert(out.end(), held, events_.end());
    events_.erase(held, events_.end());
    return;
  }
  out.insert(out.end(), events_.begin(), events_.end());
  events_.clear();
}

bool InputHold::Releases(bool too_small) const {
  return std::any_of(events_.begin(), events_.end(),
                     [too_small](const pc::Event& event) { return !too_small || notices::ActsWhileTooSmall(event); });
}

}  // namespace host::win32
