#include "support/scripted_machine.h"

#include <cstddef>

#include "support/cell_offset.h"

namespace testing_support {

std::uint8_t ScriptedMachine::Cell(int row, int column, int byte) {
  const auto offset = static_cast<std::uint16_t>(CellOffset(row, column) + static_cast<std::size_t>(byte));
  return machine.ActiveSegment().Read(offset);
}

std::string ScriptedMachine::Text(int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) text += static_cast<char>(Char(row, column));
  return text;
}

bool ScriptedMachine::AllAttr(int row, int first, int last, std::uint8_t attribute) {
  for (int column = first; column <= last; ++column) {
    if (Attr(row, column) != attribute) return false;
  }
  return true;
}

}  // namespace testing_support
