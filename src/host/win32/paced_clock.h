#pragma once
// The display's emulated time on Windows, as the terminal host keeps it: a
// poll of the status port that would spin jumps to the bit's next change, and
// the display waits on a waitable timer once a frame for real time to catch
// up.

#include <windows.h>

#include "pc/clock.h"

namespace host::win32 {

// The performance counter, in nanoseconds.
pc::Nanos RealNow();

class PacedClock : public pc::PacedClock {
 public:
  PacedClock();
  ~PacedClock() override;
  PacedClock(const PacedClock&) = delete;
  PacedClock& operator=(const PacedClock&) = delete;

  // Sleeps until real time has reached emulated time.
  void CatchUp() override;

 protected:
  pc::Nanos RealTime() override { return RealNow(); }

 private:
  HANDLE timer_;
};

}  // namespace host::win32
