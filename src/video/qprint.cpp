#include "video/video_access.h"

namespace video {

void QPRINT(pc::Machine& machine, std::int16_t row, std::int16_t column, std::string_view text,
            std::int16_t attribute) {
  if (text.empty()) return;
  const Adapter adapter = ChooseAdapter(machine);
  WriteString(machine, adapter, row, column, text, attribute);
}

}  // namespace video
