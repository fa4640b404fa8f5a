// vcraft-colors: sets the process up, hands the launch the terminal (or no
// screen at all for --show and --set) and the folder's files, and maps how it
// ended to an exit status once the terminal is restored.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/offscreen/offscreen_backend.h"
#include "host/posix/end_requests.h"
#include "host/posix/posix_file_system.h"
#include "host/posix/process.h"
#include "host/terminal/terminal_backend.h"
#include "shell/launch.h"

namespace {

class PosixHost : public shell::Host {
 public:
  void WriteError(std::string_view text) override { host::posix::WriteStandardError(text); }
  pc::FileStatus WriteOutput(std::string_view text) override { return host::posix::WriteStandardOutput(text); }
  std::unique_ptr<pc::FileSystem> OpenFolder(const std::string& folder) override {
    return std::make_unique<host::posix::PosixFileSystem>(folder);
  }
  std::optional<std::string> ScreenUnusable() override { return host::terminal::TerminalBackend::Unusable(); }
  shell::Screen MakeScreen(const shell::CommandLine& line) override {
    host::terminal::TerminalOptions options;
    options.terminal_palette = line.terminal_palette;
    options.mouse = line.mouse;
    options.ascii = line.ascii;
    auto terminal = std::make_unique<host::terminal::TerminalBackend>(ends_, options);
    const bool monochrome = !terminal->HasColors();
    return {std::move(terminal), monochrome};
  }
  std::unique_ptr<pc::Backend> MakeNoScreen() override {
    return std::make_unique<host::offscreen::OffscreenBackend>();
  }
  // Held for the rest of the process: it ends soon after the save.
  void HoldEnds() override { ends_.Hold(); }

 private:
  host::posix::EndRequests ends_;
};

}  // namespace

int main(int argc, char** argv) {
  host::posix::IgnoreFileSizeLimit();
  host::posix::HoldStandardStreams();
  PosixHost host;
  const shell::Launched launched =
      shell::Launch(std::vector<std::string_view>(argv + 1, argv + argc), argc > 0 ? argv[0] : "",
                    shell::Quoting::Posix, VCRAFT_VERSION, host);
  if (launched.end == pc::EndReason::None) return launched.status;
  // Asked to end: with the terminal back, end by the signal that stands for
  // the request, so that the parent (a shell loop, say) sees how it ended.
  const int signal = host::posix::SignalOf(launched.end);
  std::fflush(nullptr);
  host::posix::EndBySignal(signal);
  return 128 + signal;
}
