#pragma once
// What the program says on stderr of how a run ended, and the status it then
// ends with, the same on every host; each host only writes the text.

#include <optional>
#include <string>
#include <string_view>

#include "pc/file_system.h"
#include "shell/command_line.h"
#include "shell/program.h"

namespace shell {

// The status of a program that could not start: a bad command line, a folder
// or a screen it cannot use.
inline constexpr int kCannotStart = 2;

// How a run without the screen ended, for the host to write.
struct Ending {
  int status = 0;
  std::string error;                  // for stderr, as it stands
  std::optional<std::string> output;  // for stdout; its write then decides the status
};

// --help, --version and a bad command line, answered without the program;
// nothing for the actions that run it.
std::optional<Ending> AnswerAtOnce(const CommandLine& line, std::string_view version);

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
