// vcraft-colors: picks the terminal, runs the program, and maps how it ended
// to an exit status once the terminal is restored.

#include <signal.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "console/printable.h"
#include "platform/machine.h"
#include "platform/posix_file_system.h"
#include "platform/terminal/terminal_backend.h"
#include "shell/program.h"

namespace {
constexpr int kCannotStart = 2;
}

int main() {
  // A file-size limit (ulimit -f) makes a save fail with an error, not kill
  // the program with the terminal still raw.
  ::signal(SIGXFSZ, SIG_IGN);
  if (const auto why = platform::TerminalBackend::Unusable()) {
    std::fprintf(stderr, "vcraft-colors: %s\n", why->c_str());
    return kCannotStart;
  }
  std::unique_ptr<platform::PosixFileSystem> files;
  try {
    files = std::make_unique<platform::PosixFileSystem>(".");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vcraft-colors: cannot open the current folder: %s\n",
                 console::Printable(error.what()).c_str());
    return kCannotStart;
  }
  shell::Outcome outcome;
  try {
    platform::TerminalBackend terminal;
    platform::Machine machine(terminal, *files);
    if (!terminal.HasColors()) machine.SetVideoMode({7, 80});
    shell::Program program(machine);
    outcome = program.Run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vcraft-colors: %s\n", error.what());
    return kCannotStart;
  }
  if (!outcome.report.empty()) {
    std::fprintf(stderr, "%s\nvcraft-colors: %s\n", outcome.report.c_str(), outcome.sentence.c_str());
  }
  if (!outcome.warning.empty()) std::fprintf(stderr, "vcraft-colors: warning: %s\n", outcome.warning.c_str());
  return outcome.status;
}
