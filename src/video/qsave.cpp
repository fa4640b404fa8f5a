#include "video/video_access.h"

namespace video {

void QSAVE(pc::Machine& machine, std::int16_t row, std::int16_t column, std::int16_t height,
           std::int16_t width, std::span<std::int16_t> buffer) {
  std::size_t element = 0;
  if (buffer.empty()) return;
  ForEachCell(machine, row, column, height, width, [&](pc::VideoSegment& memory, std::uint16_t address) {
    buffer[element++] = static_cast<std::int16_t>(memory.Read16(address));
    return element < buffer.size();
  });
}

}  // namespace video
