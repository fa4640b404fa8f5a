#pragma once
// Bit 0 of the CRT status register as a function of time, with the timing of
// the PC's colour and monochrome adapters.

#include "pc/clock.h"

namespace pc {

struct CrtTiming {
  Nanos line;           // one scan line
  Nanos retrace_start;  // bit 0 is set from here to the end of a displayed line
  int displayed_lines;  // bit 0 is set throughout the lines after these
  int lines_per_frame;

  Nanos Frame() const { return line * lines_per_frame; }
  bool RetraceBit(Nanos t) const;
  // The first instant after `t` at which the bit may differ from its value at `t`.
  Nanos NextChange(Nanos t) const;
};

// 63.695 us lines, 262 a frame, bit 0 from 44.698 us into each of 200 lines.
inline constexpr CrtTiming kColorCrt{63'695, 44'698, 200, 262};
// 54.254 us lines with the 8.30 us sync pulse at the end of each; no vertical
// interval of its own. 369 lines make the 50 Hz display frame.
inline constexpr CrtTiming kMonoCrt{54'254, 54'254 - 8'300, 369, 369};

}  // namespace pc
