// vcraft-colors: reads the command line, picks the terminal (or no screen at
// all for --show and --set), runs the program, and maps how it ended to an
// exit status once the terminal is restored.

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/printable.h"
#include "host/offscreen/offscreen_backend.h"
#include "host/posix/posix_file_system.h"
#include "host/posix/process.h"
#include "host/terminal/terminal_backend.h"
#include "pc/file_system.h"
#include "pc/machine.h"
#include "shell/command_line.h"
#include "shell/ending_text.h"
#include "shell/program.h"
#include "shell/scheme_commands.h"

namespace {

constexpr int kCannotStart = 2;

// Text on stderr as it stands.
void WriteError(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

void Say(std::string_view text) { WriteError(shell::ProgramLine(text)); }

// What the program prints must arrive: a write that fails is said on stderr
// and ends with the error a full disk or another device would give.
int PrintOut(const std::string& text) {
  const pc::FileStatus written = host::WriteStandardOutput(text);
  if (written) return 0;
  WriteError(shell::OutputFailureText(written));
  return shell::OutputFailureStatus(written);
}

// The run-time error report and its sentence, or a save's warning, on stderr.
int Report(const shell::Outcome& outcome) {
  WriteError(shell::OutcomeText(outcome));
  return outcome.status;
}

// --show and --set: the same reader, checks and save, drawn nowhere.
int WithoutScreen(const shell::CommandLine& line, pc::FileSystem& files) {
  std::optional<shell::ColorScheme> scheme;
  if (line.action == shell::CommandLine::Action::Set) {
    std::string error;
    scheme = shell::ParseSchemeValues(line.values, error);
    if (!scheme) {
      Say(console::Printable(error));
      return kCannotStart;
    }
  }
  host::OffscreenBackend offscreen;
  pc::Machine machine(offscreen);
  shell::Program program(machine, files);
  if (scheme) {
    // A request to end waits for the save, which then ends as F10 does.
    host::HoldEndSignals();
    return Report(program.SetScheme(*scheme));
  }
  std::string written;
  const shell::Outcome outcome = program.ShowScheme(written);
  if (outcome.status != 0) return Report(outcome);
  return PrintOut(written + "\n");
}

int OnTerminal(const shell::CommandLine& line, pc::FileSystem& files, int& signal) {
  if (const auto why = host::TerminalBackend::Unusable()) {
    Say(*why);
    return kCannotStart;
  }
  shell::Outcome outcome;
  try {
    host::TerminalBackend terminal(line.terminal_palette);
    pc::Machine machine(terminal);
    if (!terminal.HasColors()) machine.SetVideoMode(pc::kMonochromeText);
    shell::Program program(machine, files);
    outcome = program.Run();
  } catch (const std::exception& error) {
    // The message may hold TERM's value, which anyone can set.
    Say(console::Printable(error.what()));
    return kCannotStart;
  }
  signal = outcome.signal;
  return Report(outcome);
}

}  // namespace

int main(int argc, char** argv) {
  host::IgnoreFileSizeLimit();
  host::HoldStandardStreams();
  const shell::CommandLine line = shell::ParseCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
  using Action = shell::CommandLine::Action;
  switch (line.action) {
    case Action::Help:
      return PrintOut(shell::UsageText());
    case Action::Version:
      return PrintOut(std::string("vcraft-colors ") + VCRAFT_VERSION + "\n");
    case Action::Usage:
      Say(console::Printable(line.error) + "; see vcraft-colors --help");
      return kCannotStart;
    case Action::Run:
    case Action::Show:
    case Action::Set:
      break;
  }
  std::unique_ptr<host::PosixFileSystem> files;
  try {
    files = std::make_unique<host::PosixFileSystem>(line.folder);
  } catch (const std::exception& error) {
    Say("cannot use the folder " + console::Printable(error.what()));
    return kCannotStart;
  }
  if (line.action != Action::Run) return WithoutScreen(line, *files);
  int signal = 0;
  const int status = OnTerminal(line, *files, signal);
  if (signal != 0) {
    // Asked to end by a signal: with the terminal back, end by that signal,
    // so that the parent (a shell loop, say) sees how it ended.
    std::fflush(nullptr);
    host::EndBySignal(signal);
  }
  return status;
}
