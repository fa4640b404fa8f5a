#pragma once
// The display step: the PC's display scans the active page at the adapter's
// frame rate, on the emulated clock, and this shows what it scanned to the
// host's screen. It is also the only place where emulated time meets real
// time.

#include <cstdint>

#include "pc/backend.h"
#include "pc/clock.h"

namespace pc {

// What the display scans: the page the PC shows now and its cursor.
class ScannedPage {
 public:
  virtual ~ScannedPage() = default;
  // Grows whenever a cell of video memory or the cursor changes.
  virtual std::uint64_t ChangeCount() const = 0;
  // The time the adapter takes for one frame, on the emulated clock.
  virtual Nanos FramePeriod() const = 0;
  virtual ScreenImage Image() const = 0;
};

class Display {
 public:
  // The first frame is shown once the program waits or a frame has passed, so
  // that it is a whole one.
  Display(Backend& backend, const ScannedPage& page)
      : backend_(backend), page_(page), last_shown_(backend.GetClock().Now()) {}
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Shows the page if a frame has passed since it was last shown and anything
  // in it changed. Called between statements and at each read of the status
  // port, the moments at which the PC's display would have caught up.
  void ShowDueFrame();
  // Shows the page now, if anything in it changed and the host's screen can
  // take it: before a wait, and at the end. A frame held back is shown by a
  // later call.
  void ShowFrame() { Show(false); }
  // At the end: shown even to a screen still busy, which is then left with
  // the last frame.
  void ShowLastFrame() { Show(true); }

 private:
  void Show(bool even_if_busy);

  Backend& backend_;
  const ScannedPage& page_;
  std::uint64_t shown_changes_ = ~std::uint64_t{0};
  Nanos last_shown_ = 0;
};

}  // namespace pc
