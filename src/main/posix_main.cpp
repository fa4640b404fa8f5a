// vcraft-colors: reads the command line, picks the terminal (or no screen at
// all for --show and --set), runs the program, and maps how it ended to an
// exit status once the terminal is restored.

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/offscreen/offscreen_backend.h"
#include "host/posix/posix_file_system.h"
#include "host/posix/process.h"
#include "host/terminal/terminal_backend.h"
#include "pc/file_system.h"
#include "pc/machine.h"
#include "shell/command_line.h"
#include "shell/ending_text.h"
#include "shell/program.h"
#include "shell/screenless_run.h"
#include "text/printable.h"

namespace {

using shell::kCannotStart;

// Text on stderr as it stands.
void WriteError(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

void Say(std::string_view text) { WriteError(shell::ProgramLine(text)); }

// What the program prints must arrive: a write that fails is said on stderr
// and ends with the error a full disk or another device would give.
int PrintOut(const std::string& text) {
  const pc::FileStatus written = host::posix::WriteStandardOutput(text);
  if (written) return 0;
  WriteError(shell::OutputFailureText(written));
  return shell::OutputFailureStatus(written);
}

// The run-time error report and its sentence, or a save's warning, on stderr.
int Report(const shell::Outcome& outcome, const shell::Invocation& invocation) {
  WriteError(shell::OutcomeText(outcome, invocation));
  return outcome.status;
}

// Writes what a run without the screen left to say.
int Finish(const shell::Ending& ending) {
  WriteError(ending.error);
  return ending.output ? PrintOut(*ending.output) : ending.status;
}

// --show and --set, drawn nowhere.
int WithoutScreen(const shell::CommandLine& line, const shell::Invocation& invocation, pc::FileSystem& files) {
  host::offscreen::OffscreenBackend offscreen;
  pc::Machine machine(offscreen);
  // Held for the rest of the process: it ends soon after the save.
  return Finish(shell::RunWithoutScreen(line, invocation, machine, files, [](const std::function<void()>& save) {
    host::posix::HoldEndSignals();
    save();
  }));
}

int OnTerminal(const shell::CommandLine& line, const shell::Invocation& invocation, pc::FileSystem& files,
               int& signal) {
  if (const auto why = host::terminal::TerminalBackend::Unusable()) {
    Say(*why);
    return kCannotStart;
  }
  shell::Outcome outcome;
  try {
    host::terminal::TerminalOptions options;
    options.terminal_palette = line.terminal_palette;
    options.mouse = line.mouse;
    host::terminal::TerminalBackend terminal(options);
    pc::Machine machine(terminal);
    if (!terminal.HasColors()) machine.SetVideoMode(pc::kMonochromeText);
    shell::Program program(machine, files);
    outcome = program.Run();
  } catch (const std::exception& error) {
    // The message may hold TERM's value, which anyone can set.
    Say(text::Printable(error.what()));
    return kCannotStart;
  }
  signal = outcome.signal;
  return Report(outcome, invocation);
}

}  // namespace

int main(int argc, char** argv) {
  host::posix::IgnoreFileSizeLimit();
  host::posix::HoldStandardStreams();
  const shell::CommandLine line = shell::ParseCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
  if (const auto answer = shell::AnswerAtOnce(line, VCRAFT_VERSION)) return Finish(*answer);
  std::unique_ptr<host::posix::PosixFileSystem> files;
  try {
    files = std::make_unique<host::posix::PosixFileSystem>(line.folder);
  } catch (const pc::FolderUnusable& error) {
    WriteError(shell::FolderFailureText(line.folder, error.status));
    return kCannotStart;
  } catch (const std::exception& error) {
    Say("cannot use the folder " + text::Printable(error.what()));
    return kCannotStart;
  }
  const shell::Invocation invocation =
      shell::InvocationOf(argc > 0 ? argv[0] : "", line, files->Folder(), shell::Quoting::Posix);
  if (line.action != shell::CommandLine::Action::Run) return WithoutScreen(line, invocation, *files);
  int signal = 0;
  const int status = OnTerminal(line, invocation, *files, signal);
  if (signal != 0) {
    // Asked to end by a signal: with the terminal back, end by that signal,
    // so that the parent (a shell loop, say) sees how it ended.
    std::fflush(nullptr);
    host::posix::EndBySignal(signal);
  }
  return status;
}
