// vcraft-colors on Windows: hands the launch the console (or no screen at all
// for --show and --set) and the folder's files, the arguments as the user
// typed them, and maps how it ended to an exit status once the console is
// handed back.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/offscreen/offscreen_backend.h"
#include "host/win32/console_api.h"
#include "host/win32/console_backend.h"
#include "host/win32/end_requests.h"
#include "host/win32/standard_streams.h"
#include "host/win32/wide_text.h"
#include "host/win32/windows_file_system.h"
#include "shell/launch.h"

namespace {

class WindowsHost : public shell::Host {
 public:
  void WriteError(std::string_view text) override { host::win32::WriteStandardError(text); }
  pc::FileStatus WriteOutput(std::string_view text) override { return host::win32::WriteStandardOutput(text); }
  std::unique_ptr<pc::FileSystem> OpenFolder(const std::string& folder) override {
    return std::make_unique<host::win32::WindowsFileSystem>(host::win32::ToWide(folder));
  }
  std::optional<std::string> ScreenUnusable() override { return host::win32::ConsoleBackend::Unusable(console_); }
  shell::Screen MakeScreen(const shell::CommandLine& line) override {
    host::win32::ConsoleOptions options;
    options.terminal_palette = line.terminal_palette;
    options.mouse = line.mouse;
    options.ascii = line.ascii;
    return {std::make_unique<host::win32::ConsoleBackend>(console_, ends_, options), false};
  }
  std::unique_ptr<pc::Backend> MakeNoScreen() override {
    return std::make_unique<host::offscreen::OffscreenBackend>();
  }
  void HoldEnds() override { ends_.Hold(); }

 private:
  host::win32::RealConsole console_;
  host::win32::EndRequests ends_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(host::win32::ToUtf8(argv[i]));
  WindowsHost host;
  const shell::Launched launched =
      shell::Launch(std::vector<std::string_view>(arguments.begin(), arguments.end()),
                    argc > 0 ? host::win32::ToUtf8(argv[0]) : std::string(), shell::Quoting::Windows,
                    VCRAFT_VERSION, host);
  // Asked to end: the status Windows gives a program that Ctrl-C ended, so
  // that a batch file or the shell sees how it ended.
  if (launched.end != pc::EndReason::None) return static_cast<int>(host::win32::kEndedByRequest);
  return launched.status;
}
