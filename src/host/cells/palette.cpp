#include "host/cells/palette.h"

#include <cstdlib>

namespace host::cells {

std::uint32_t PcRgb(int ansi) {
  static constexpr std::uint32_t kRgb[16] = {
      0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
      0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
  };
  return kRgb[ansi & 15];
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
