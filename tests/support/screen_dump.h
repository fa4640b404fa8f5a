#pragma once
// Golden screens as text: 25 rows of glyphs, 25 rows of attribute runs, then
// the cursor. Set VCRAFT_UPDATE_GOLDEN=1 to write the expected files anew.

#include <string>

#include "support/test_machine.h"

namespace testing_support {

std::string DumpScreen(TestMachine& machine);
// Compares with tests/golden/<name>.txt; on a mismatch writes <name>.actual
// beside it and names the rows that differ.
void ExpectGoldenScreen(TestMachine& machine, const std::string& name);

}  // namespace testing_support
