#include "video/video_access.h"

namespace video {

void QFILL(pc::Machine& machine, std::int16_t row, std::int16_t column, std::int16_t height,
           std::int16_t width, std::int16_t character, std::int16_t attribute) {
  const auto cell = static_cast<std::uint16_t>(Low8(character) | (Low8(attribute) << 8));
  ForEachCell(machine, row, column, height, width, [cell](pc::VideoSegment& memory, std::uint16_t address) {
    memory.Write16(address, cell);
    return true;
  });
}

}  // namespace video
