#include "shell/screenless_run.h"

#include <optional>
#include <string>

#include "shell/contrast_text.h"
#include "shell/program.h"
#include "shell/scheme_commands.h"
#include "text/printable.h"

namespace shell {

Ending RunWithoutScreen(const CommandLine& line, const Invocation& invocation, pc::Machine& machine,
                        pc::FileSystem& files, const HoldingEnds& holding_ends) {
  const bool contrast = line.action == CommandLine::Action::Contrast;
  std::optional<ColorScheme> scheme;
  if (line.action == CommandLine::Action::Set || (contrast && line.values_given)) {
    std::string error;
    scheme = ParseSchemeValues(line.values, error);
    if (!scheme) return Ending{kCannotStart, ProgramLine(text::Printable(error)), {}};
    // The values given are told, not saved.
    if (contrast) return Ending{0, {}, ContrastLines(*scheme)};
  }
  Program program(machine, files);
  Outcome outcome;
  if (scheme) {
    holding_ends([&] { outcome = program.SetScheme(*scheme); });
    return Ending{outcome.status, OutcomeText(outcome, invocation), {}};
  }
  std::string written;
  outcome = program.ShowScheme(written);
  if (outcome.status != 0) return Ending{outcome.status, OutcomeText(outcome, invocation), {}};
  if (contrast) return Ending{0, {}, ContrastLines(program.Scheme())};
  return Ending{0, {}, written + "\n"};
}

}  // namespace shell
