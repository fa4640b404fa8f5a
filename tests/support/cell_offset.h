#pragma once
// Where the tests look for a cell: its character's byte in page 0, the
// attribute in the byte after it. Worked out here, not by the program's own
// addressing, so that a fault there shows.

#include <cstddef>

#include "pc/backend.h"

namespace testing_support {

constexpr std::size_t CellOffset(int row, int column, int columns = pc::kScreenColumns) {
  return static_cast<std::size_t>(((row - 1) * columns + (column - 1)) * 2);
}

}  // namespace testing_support
