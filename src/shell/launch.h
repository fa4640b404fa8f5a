#pragma once
// The program as every main starts it: the command line read, --help and
// --version answered at once, the folder opened, then --show, --set and
// --contrast run without a screen or the program run on the host's screen,
// and what is left to say written on the host's standard streams. A main
// supplies its host and turns how the launch ended into its exit.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/backend.h"
#include "pc/file_system.h"
#include "shell/command_line.h"
#include "shell/ending_text.h"

namespace shell {

// The screen a host made for a run.
struct Screen {
  std::unique_ptr<pc::Backend> backend;
  bool monochrome = false;  // a screen without colours is a monochrome adapter
};

// What a host gives the launch.
class Host {
 public:
  virtual ~Host() = default;
  // UTF-8 text on standard error as it stands, or as the host's own
  // streams take it.
  virtual void WriteError(std::string_view text) = 0;
  // UTF-8 text on standard output, flushed; a write that fails says why,
  // with the step Write.
  virtual pc::FileStatus WriteOutput(std::string_view text) = 0;
  // The folder the configuration file is in: pc::FolderUnusable, or another
  // std::exception, when it cannot be used.
  virtual std::unique_ptr<pc::FileSystem> OpenFolder(const std::string& folder) = 0;
  // Why the program cannot be shown here (no terminal, too small), or nothing.
  virtual std::optional<std::string> ScreenUnusable() = 0;
  // The screen, taking the requests to end while it lives; a std::exception
  // says why it could not be set up.
  virtual Screen MakeScreen(const CommandLine& line) = 0;
  // The machine of --show and --set, which shows nothing and takes no key.
  virtual std::unique_ptr<pc::Backend> MakeNoScreen() = 0;
  // From now on requests to end wait until the process ends by itself: for
  // a save without a screen, which must not be cut short.
  virtual void HoldEnds() = 0;
};

// How a launch ended: the exit status, or the request to end that the main
// ends by as its host's programs do.
struct Launched {
  int status = 0;
  pc::EndReason end = pc::EndReason::None;
};

// `arguments` without the program's own name; `program_path` is that name, as
// the user typed it, for a failed save's advice.
Launched Launch(const std::vector<std::string_view>& arguments, std::string_view program_path, Quoting quoting,
                std::string_view version, Host& host);

}  // namespace shell
