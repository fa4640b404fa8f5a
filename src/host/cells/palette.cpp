#include "host/cells/palette.h"

#include <cstdlib>

#include "pc/palette.h"

namespace host::cells {

std::uint32_t PcRgb(int ansi) {
  // ANSI numbers red as 1 and blue as 4, the PC the other way round.
  const int pc_colour = (ansi & 0x0A) | ((ansi & 1) << 2) | ((ansi >> 2) & 1);
  return pc::PaletteRgb(pc_colour);
}

int PcIndex256(int ansi) {
  const std::uint32_t rgb = PcRgb(ansi);
  const int channel[3] = {static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
                          static_cast<int>(rgb & 0xFF)};
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  auto nearest_level = [](int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
      if (std::abs(kLevels[i] - value) < std::abs(kLevels[best] - value)) best = i;
    }
    return best;
  };
  int cube = 16, cube_distance = 0;
  for (int c = 0; c < 3; ++c) {
    const int level = nearest_level(channel[c]);
    cube += level * (c == 0 ? 36 : c == 1 ? 6 : 1);
    cube_distance += (kLevels[level] - channel[c]) * (kLevels[level] - channel[c]);
  }
  // The grey ramp: 232 + k is 8 + 10 k on every channel.
  int grey = 232, grey_distance = -1;
  for (int k = 0; k < 24; ++k) {
    const int value = 8 + 10 * k;
    int distance = 0;
    for (int c : channel) distance += (value - c) * (value - c);
    if (grey_distance < 0 || distance < grey_distance) {
      grey = 232 + k;
      grey_distance = distance;
    }
  }
  return grey_distance < cube_distance ? grey : cube;
}

}  // namespace host::cells
