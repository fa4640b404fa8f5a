#include "shell/ending_text.h"

#include "console/errors.h"
#include "console/printable.h"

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
      return Ending{kCannotStart, ProgramLine(console::Printable(line.error) + "; see vcraft-colors --help"), {}};
    case Action::Run:
    case Action::Show:
    case Action::Set:
      break;
  }
  return std::nullopt;
}

std::string OutcomeText(const Outcome& outcome) {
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
  if (!outcome.warning.empty()) text += ProgramLine("warning: " + outcome.warning);
  return text;
}

std::string OutputFailureText(const pc::FileStatus& written) {
  return ProgramLine("standard output could not be written (" + written.reason + ")");
}

int OutputFailureStatus(const pc::FileStatus& written) {
  const bool full = written.error == pc::FileError::Full || written.error == pc::FileError::TooLarge;
  return full ? console::kDiskFull : console::kDeviceIoError;
}

}  // namespace shell
