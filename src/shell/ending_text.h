#pragma once
// What the program says on stderr of how a run ended, and the status it then
// ends with, the same on every host; each host only writes the text.

#include <optional>
#include <string>
#include <string_view>

#include "pc/file_system.h"
#include "shell/command_line.h"
#include "shell/program.h"
#include "shell/quoted_argument.h"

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

// How the user started the program, for a command of theirs to be said back.
struct Invocation {
  std::string program = "vcraft-colors";  // the name to run it by
  std::string folder = ".";               // as given, or the folder started in
  Quoting quoting = Quoting::Posix;
};

// `program_path` is the name the program was started by (argv[0]): its base
// name, where it is a plain name, else vcraft-colors. The folder is the one
// given, or `started_in` where none was.
Invocation InvocationOf(std::string_view program_path, const CommandLine& line, std::string_view started_in,
                        Quoting quoting);

// The run-time error report and its sentence, then a save's warning; empty
// when the outcome has nothing to say. A failed save also says the colours
// it did not save, and the command that saves them; a save that was done,
// each pair it wrote that is hard to read.
std::string OutcomeText(const Outcome& outcome, const Invocation& invocation);

// The folder could not be used: what stderr says of it, the folder named as
// given.
std::string FolderFailureText(std::string_view folder, const pc::FileStatus& why);

// Standard output could not be written: what stderr says of it, and the
// status, the error a full disk or another device would give.
std::string OutputFailureText(const pc::FileStatus& written);
int OutputFailureStatus(const pc::FileStatus& written);

}  // namespace shell
