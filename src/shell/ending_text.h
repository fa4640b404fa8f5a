#pragma once
// What the program says on stderr of how a run ended, and the status it then
// ends with, the same on every host; each host only writes the text.

#include <string>
#include <string_view>

#include "pc/file_system.h"
#include "shell/program.h"

namespace shell {

// A line of stderr in the program's name.
std::string ProgramLine(std::string_view text);

// The run-time error report and its sentence, then a save's warning; empty
// when the outcome has nothing to say.
std::string OutcomeText(const Outcome& outcome);

// Standard output could not be written: what stderr says of it, and the
// status, the error a full disk or another device would give.
std::string OutputFailureText(const pc::FileStatus& written);
int OutputFailureStatus(const pc::FileStatus& written);

}  // namespace shell
