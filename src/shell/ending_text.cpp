#include "shell/ending_text.h"

#include "console/errors.h"
#include "shell/contrast_text.h"
#include "shell/scheme_commands.h"
#include "text/printable.h"

namespace shell {

std::string ProgramLine(std::string_view text) {
  std::string line = "vcraft-colors: ";
  line += text;
  line += '\n';
  return line;
}

std::optional<Ending> AnswerAtOnce(const CommandLine& line, std::string_view version) {
  using Action = CommandLine::Action;
  switch (line.action) {
    case Action::Help:
      return Ending{0, {}, UsageText()};
    case Action::Version:
      return Ending{0, {}, "vcraft-colors " + std::string(version) + "\n"};
    case Action::Usage:
      return Ending{kCannotStart, ProgramLine(text::Printable(line.error) + "; see vcraft-colors --help"), {}};
    case Action::Run:
    case Action::Show:
    case Action::Set:
    case Action::Contrast:
      break;
  }
  return std::nullopt;
}

Invocation InvocationOf(std::string_view program_path, const CommandLine& line, std::string_view started_in,
                        Quoting quoting) {
  Invocation invocation;
  invocation.quoting = quoting;
  invocation.folder = std::string(line.folder_given ? std::string_view(line.folder) : started_in);
  const std::size_t slash = program_path.find_last_of(quoting == Quoting::Posix ? "/" : "/\\");
  const std::string_view name = slash == std::string_view::npos ? program_path : program_path.substr(slash + 1);
  // Anything else is more likely a name the caller made up than one to run.
  const bool plain = !name.empty() && name.front() != '-' && name.front() != '.' &&
                     name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._+-") ==
                         std::string_view::npos;
  if (plain) invocation.program = std::string(name);
  return invocation;
}

std::string OutcomeText(const Outcome& outcome, const Invocation& invocation) {
  std::string text;
  if (!outcome.report.empty()) {
    // The screen's report ends with the blank after the location; a line of
    // text does not.
    std::string_view report = outcome.report;
    while (!report.empty() && report.back() == ' ') report.remove_suffix(1);
    text += report;
    text += '\n';
    text += ProgramLine(outcome.sentence);
  }
  if (outcome.unsaved) {
    const std::string scheme = WrittenForm(*outcome.unsaved);
    text += ProgramLine("the colours in use, " + scheme + ", were not saved; to save them: " + invocation.program +
                        " --set " + QuotedArgument(scheme, invocation.quoting) + " " +
                        QuotedFolder(invocation.folder, invocation.quoting));
  }
  if (!outcome.warning.empty()) text += ProgramLine("warning: " + outcome.warning);
  if (outcome.saved) text += PoorContrastText(*outcome.saved);
  return text;
}

std::string FolderFailureText(std::string_view folder, const pc::FileStatus& why) {
  const std::string named = text::Printable(folder);
  if (why.error == pc::FileError::NotFound) return ProgramLine("the folder " + named + " does not exist");
  return ProgramLine("cannot use the folder " + named + ": " + text::Printable(why.reason));
}

std::string OutputFailureText(const pc::FileStatus& written) {
  return ProgramLine("standard output could not be written (" + written.reason + ")");
}

int OutputFailureStatus(const pc::FileStatus& written) {
  const bool full = written.error == pc::FileError::Full || written.error == pc::FileError::TooLarge;
  return full ? console::kDiskFull : console::kDeviceIoError;
}

}  // namespace shell
