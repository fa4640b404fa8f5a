// vcraft-colors: picks the terminal, runs the program, and maps how it ended
// to an exit status once the terminal is restored.

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <exception>
#include <string>

#include "platform/machine.h"
#include "platform/posix_file_system.h"
#include "platform/terminal/terminal_backend.h"
#include "shell/program.h"

namespace {
constexpr int kCannotStart = 2;
}

int main() {
  if (const auto why = platform::TerminalBackend::Unusable()) {
    std::fprintf(stderr, "vcraft-colors: %s\n", why->c_str());
    return kCannotStart;
  }
  char folder[PATH_MAX];
  if (::getcwd(folder, sizeof folder) == nullptr) {
    std::perror("vcraft-colors: cannot tell the current folder");
    return kCannotStart;
  }
  platform::PosixFileSystem files(folder);
  shell::Outcome outcome;
  try {
    platform::TerminalBackend terminal;
    platform::Machine machine(terminal, files);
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
  return outcome.status;
}
