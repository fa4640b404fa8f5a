#include "video/video_access.h"

namespace video {

void QATTR(pc::Machine& machine, std::int16_t row, std::int16_t column, std::int16_t height,
           std::int16_t width, std::int16_t attribute) {
  const std::uint8_t value = Low8(attribute);
  ForEachCell(machine, row, column, height, width, [value](pc::VideoSegment& memory, std::uint16_t address) {
    memory.Write(static_cast<std::uint16_t>(address + 1), value);
    return true;
  });
}

}  // namespace video
