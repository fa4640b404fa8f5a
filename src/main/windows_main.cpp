// vcraft-colors on Windows: reads the command line, picks the console (or no
// screen at all for --show and --set), runs the program, and maps how it
// ended to an exit status once the console is handed back.

#include <windows.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/offscreen/offscreen_backend.h"
#include "host/win32/console_api.h"
#include "host/win32/console_backend.h"
#include "host/win32/end_requests.h"
#include "host/win32/wide_text.h"
#include "host/win32/win32_errors.h"
#include "host/win32/windows_file_system.h"
#include "pc/file_system.h"
#include "pc/machine.h"
#include "shell/command_line.h"
#include "shell/ending_text.h"
#include "shell/program.h"
#include "shell/screenless_run.h"
#include "text/printable.h"

namespace {

using host::win32::ToWide;

using shell::kCannotStart;

// UTF-8 text on a standard handle: as UTF-16 on a console, whatever its code
// page; else as UTF-8 bytes with Windows line ends. 0 or the Win32 error.
DWORD Write(DWORD which, std::string_view text) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) != 0) {
    const std::wstring wide = ToWide(text);
    DWORD written = 0;
    return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0
               ? 0
               : GetLastError();
  }
  std::string bytes;
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  for (std::size_t done = 0; done < bytes.size();) {
    DWORD written = 0;
    if (WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr) == 0) {
      return GetLastError();
    }
    done += written;
  }
  return 0;
}

void Say(std::string_view text) { Write(STD_ERROR_HANDLE, shell::ProgramLine(text)); }

// What the program prints must arrive: a write that fails is said on stderr
// and ends with the error a full disk or another device would give.
int PrintOut(std::string_view text) {
  const DWORD error = Write(STD_OUTPUT_HANDLE, text);
  if (error == 0) return 0;
  const pc::FileStatus written = host::win32::Failure(error, pc::FileStep::Write);
  Write(STD_ERROR_HANDLE, shell::OutputFailureText(written));
  return shell::OutputFailureStatus(written);
}

// The run-time error report and its sentence, or a save's warning, on stderr.
int Report(const shell::Outcome& outcome, const shell::Invocation& invocation) {
  const std::string text = shell::OutcomeText(outcome, invocation);
  if (!text.empty()) Write(STD_ERROR_HANDLE, text);
  return outcome.status;
}

// Writes what a run without the screen left to say.
int Finish(const shell::Ending& ending) {
  if (!ending.error.empty()) Write(STD_ERROR_HANDLE, ending.error);
  return ending.output ? PrintOut(*ending.output) : ending.status;
}

// --show and --set, drawn nowhere.
int WithoutScreen(const shell::CommandLine& line, const shell::Invocation& invocation, pc::FileSystem& files) {
  host::offscreen::OffscreenBackend offscreen;
  pc::Machine machine(offscreen);
  return Finish(shell::RunWithoutScreen(line, invocation, machine, files, [](const std::function<void()>& save) {
    host::win32::EndRequests held;
    save();
  }));
}

int OnConsole(const shell::CommandLine& line, const shell::Invocation& invocation, pc::FileSystem& files) {
  host::win32::RealConsole console;
  if (const auto why = host::win32::ConsoleBackend::Unusable(console)) {
    Say(*why);
    return kCannotStart;
  }
  shell::Outcome outcome;
  try {
    host::win32::EndRequests ends;
    {
      host::win32::ConsoleBackend backend(console, ends, line.terminal_palette);
      pc::Machine machine(backend);
      shell::Program program(machine, files);
      outcome = program.Run();
    }
  } catch (const std::exception& error) {
    Say(text::Printable(error.what()));
    return kCannotStart;
  }
  const int status = Report(outcome, invocation);
  // Asked to end: the status Windows gives a program that Ctrl-C ended, so
  // that a batch file or the shell sees how it ended.
  if (outcome.signal != 0) return static_cast<int>(host::win32::kEndedByRequest);
  return status;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(host::win32::ToUtf8(argv[i]));
  const shell::CommandLine line =
      shell::ParseCommandLine(std::vector<std::string_view>(arguments.begin(), arguments.end()));
  if (const auto answer = shell::AnswerAtOnce(line, VCRAFT_VERSION)) return Finish(*answer);
  std::unique_ptr<host::win32::WindowsFileSystem> files;
  try {
    files = std::make_unique<host::win32::WindowsFileSystem>(ToWide(line.folder));
  } catch (const pc::FolderUnusable& error) {
    Write(STD_ERROR_HANDLE, shell::FolderFailureText(line.folder, error.status));
    return kCannotStart;
  } catch (const std::exception& error) {
    Say("cannot use the folder " + text::Printable(error.what()));
    return kCannotStart;
  }
  const shell::Invocation invocation = shell::InvocationOf(argc > 0 ? host::win32::ToUtf8(argv[0]) : std::string(),
                                                           line, files->Folder(), shell::Quoting::Windows);
  if (line.action != shell::CommandLine::Action::Run) return WithoutScreen(line, invocation, *files);
  return OnConsole(line, invocation, *files);
}
