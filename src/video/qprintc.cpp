#include "video/video_access.h"

namespace video {

void QPRINTC(pc::Machine& machine, std::int16_t row, std::int16_t left, std::int16_t right,
             std::string_view text, std::int16_t attribute) {
  if (text.empty()) return;
  const Adapter adapter = ChooseAdapter(machine);
  WriteString(machine, adapter, row, CentredColumn(left, right, text.size()), text, attribute);
}

}  // namespace video
