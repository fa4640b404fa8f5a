#pragma once
// What the six direct video routines share: the adapter chosen from the BIOS
// video mode on every call, and the wait for the display's retrace before
// every access.

#include <cstdint>
#include <span>
#include <string_view>

#include "pc/machine.h"

namespace video {

// Each row of a rectangle starts 160 bytes after the row above, whatever the
// column count.
inline constexpr std::uint16_t kRowBytes = 160;

struct Adapter {
  pc::VideoSegment& memory;
  std::uint16_t status_port;
  int columns;
};

Adapter ChooseAdapter(pc::Machine& machine);

// Bit 0 clear, then set: the access that follows starts a fresh retrace.
// The display goes on scanning memory meanwhile: after each read of the
// port, a frame that has fallen due is shown.
inline void WaitForRetrace(pc::Machine& machine, std::uint16_t port) {
  const auto retrace = [&machine, port] {
    const bool bit = (machine.ReadPort(port) & 1) != 0;
    machine.ShowDueFrame();
    return bit;
  };
  while (retrace()) {
  }
  while (!retrace()) {
  }
}

inline std::uint8_t Low8(std::int16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// The routines. Only the low 8 bits of characters and attributes are used;
// nothing is validated or clipped. A height or width below 1 does nothing.
// `buffer` starts at the region's first element; no element past its end is
// touched.
void QPRINT(pc::Machine& machine, std::int16_t row, std::int16_t column, std::string_view text,
            std::int16_t attribute);
void QPRINTC(pc::Machine& machine, std::int16_t row, std::int16_t left, std::int16_t right,
             std::string_view text, std::int16_t attribute);
void QFILL(pc::Machine& machine, std::int16_t row, std::int16_t column, std::int16_t height,
           std::int16_t width, std::int16_t character, std::int16_t attribute);
void QATTR(pc::Machine& machine, std::int16_t row, std::int16_t column, std::int16_t height,
           std::int16_t width, std::int16_t attribute);
void QSAVE(pc::Machine& machine, std::int16_t row, std::int16_t column, std::int16_t height,
           std::int16_t width, std::span<std::int16_t> buffer);
void QREST(pc::Machine& machine, std::int16_t row, std::int16_t column, std::int16_t height,
           std::int16_t width, std::span<const std::int16_t> buffer);

// First column of a text centred by QPRINTC: the midpoint taken modulo 256.
inline int CentredColumn(std::int16_t left, std::int16_t right, std::size_t length) {
  const int midpoint = ((Low8(left) + Low8(right)) & 0xFF) / 2;
  return static_cast<std::int16_t>(midpoint - static_cast<int>(length / 2));
}

// The rectangle walk shared by QFILL, QATTR, QSAVE and QREST: rows 160 bytes
// apart, interrupts off while a row is handled, a retrace wait before each
// cell. `visit(memory, address)` makes the access in the adapter's segment;
// returning false stops the walk.
template <typename Visit>
void ForEachCell(pc::Machine& machine, std::int16_t row, std::int16_t column, std::int16_t height,
                 std::int16_t width, Visit visit) {
  if (height < 1 || width < 1) return;
  const Adapter adapter = ChooseAdapter(machine);
  std::uint16_t row_start = pc::CellAddress(row, column, adapter.columns);
  bool more = true;
  for (int r = 0; r < height && more; ++r) {
    machine.DisableInterrupts();
    std::uint16_t address = row_start;
    for (int c = 0; c < width && more; ++c) {
      WaitForRetrace(machine, adapter.status_port);
      more = visit(adapter.memory, address);
      address = static_cast<std::uint16_t>(address + 2);
    }
    machine.EnableInterrupts();
    row_start = static_cast<std::uint16_t>(row_start + kRowBytes);
  }
}

// The string writer shared by QPRINT and QPRINTC.
void WriteString(pc::Machine& machine, const Adapter& adapter, int row, int column, std::string_view text,
                 std::int16_t attribute);

}  // namespace video
