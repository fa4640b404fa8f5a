#include "pc/crt_timing.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

struct BitCase {
  const char* what;
  const CrtTiming* timing;
  Nanos t;
  bool bit;
  Nanos next_change;
};

TEST(CrtTiming, RetraceBitFollowsTheAdaptersScanLines) {
  const Nanos line = 63'695;
  const Nanos frame = 262 * line;
  const BitCase cases[] = {
      {"colour: start of a displayed line", &kColorCrt, 0, false, 44'698},
      {"colour: just before the retrace", &kColorCrt, 44'697, false, 44'698},
      {"colour: retrace begins", &kColorCrt, 44'698, true, line},
      {"colour: end of the line", &kColorCrt, line - 1, true, line},
      {"colour: next line", &kColorCrt, line, false, line + 44'698},
      {"colour: last displayed line's retrace", &kColorCrt, 199 * line + 50'000, true, 200 * line},
      {"colour: below the displayed lines", &kColorCrt, 200 * line, true, frame},
      {"colour: end of the frame", &kColorCrt, frame - 1, true, frame},
      {"colour: next frame", &kColorCrt, frame, false, frame + 44'698},
      {"mono: before the sync pulse", &kMonoCrt, 54'254 - 8'301, false, 54'254 - 8'300},
      {"mono: in the sync pulse", &kMonoCrt, 54'254 - 8'300, true, 54'254},
      {"mono: next line", &kMonoCrt, 54'254, false, 2 * 54'254 - 8'300},
  };
  for (const BitCase& c : cases) {
    EXPECT_EQ(c.timing->RetraceBit(c.t), c.bit) << c.what;
    EXPECT_EQ(c.timing->NextChange(c.t), c.next_change) << c.what;
  }
}

}  // namespace
}  // namespace pc
