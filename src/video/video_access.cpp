#include "video/video_access.h"

namespace video {

Adapter ChooseAdapter(pc::Machine& machine) {
  const pc::VideoMode mode = machine.BiosVideoMode();
  if (mode.Monochrome()) return {machine.Segment(pc::kMonoSegment), pc::kMonoStatusPort, mode.columns};
  return {machine.Segment(pc::kColorSegment), pc::kColorStatusPort, mode.columns};
}

void WriteString(pc::Machine& machine, const Adapter& adapter, int row, int column, std::string_view text,
                 std::int16_t attribute) {
  std::uint16_t address = pc::CellAddress(row, column, adapter.columns);
  machine.DisableInterrupts();
  for (char c : text) {
    WaitForRetrace(machine, adapter.status_port);
    adapter.memory.Write(address, static_cast<std::uint8_t>(c));
    adapter.memory.Write(static_cast<std::uint16_t>(address + 1), Low8(attribute));
    address = static_cast<std::uint16_t>(address + 2);
  }
  machine.EnableInterrupts();
}

}  // namespace video
