#pragma once
// Golden screens as text: 25 rows of glyphs, 25 rows of attribute runs, then
// the cursor. VCRAFT_UPDATE_GOLDEN=1 writes the expected files anew, and fails
// the run so that it can never pass by writing what it checks.

#include <string>

#include "support/scripted_machine.h"

namespace testing_support {

std::string DumpScreen(ScriptedMachine& machine);
// Compares with tests/golden/<name>.txt; on a mismatch writes <name>.actual
// into the build folder and names the cells that differ.
void ExpectGoldenScreen(ScriptedMachine& machine, const std::string& name);

}  // namespace testing_support
