#include "pc/crt_timing.h"

namespace pc {

namespace {
Nanos Mod(Nanos a, Nanos b) {
  Nanos r = a % b;
  return r < 0 ? r + b : r;
}
}  // namespace

bool CrtTiming::RetraceBit(Nanos t) const {
  const Nanos in_frame = Mod(t, Frame());
  const Nanos line_index = in_frame / line;
  if (line_index >= displayed_lines) return true;
  return in_frame % line >= retrace_start;
}

Nanos CrtTiming::NextChange(Nanos t) const {
  const Nanos frame_start = t - Mod(t, Frame());
  const Nanos in_frame = t - frame_start;
  const Nanos line_index = in_frame / line;
  if (line_index >= displayed_lines) return frame_start + Frame();
  const Nanos line_start = frame_start + line_index * line;
  if (in_frame % line < retrace_start) return line_start + retrace_start;
  return line_start + line;
}

}  // namespace pc
