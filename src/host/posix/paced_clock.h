#pragma once

#include "pc/clock.h"

namespace host::posix {

// The monotonic clock of the system.
pc::Nanos RealNow();

// The PC's time, kept at real time's pace. A poll of the status port that
// would spin jumps to the bit's next change, as the PC's time would have
// passed, and the display step waits once a frame for real time to catch up:
// drawing keeps the PC's pace while the process sleeps.
class PacedClock : public pc::PacedClock {
 public:
  // Sleeps until real time has reached emulated time.
  void CatchUp() override;

 protected:
  pc::Nanos RealTime() override { return RealNow(); }
};

}  // namespace host::posix
