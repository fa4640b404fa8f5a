#pragma once
// --show, --set and --contrast: the same reader, checks and save as on the
// screen, on a machine that shows nothing.

#include <functional>

#include "pc/file_system.h"
#include "pc/machine.h"
#include "shell/command_line.h"
#include "shell/ending_text.h"

namespace shell {

// Runs `save` with requests to end held, so that one waits for the save,
// which then ends as F10 does.
using HoldingEnds = std::function<void(const std::function<void()>& save)>;

// `invocation` is how the user started the program, for a failed save's advice.
Ending RunWithoutScreen(const CommandLine& line, const Invocation& invocation, pc::Machine& machine,
                        pc::FileSystem& files, const HoldingEnds& holding_ends);

}  // namespace shell
