#include "shell/launch.h"

#include <exception>
#include <functional>

#include "pc/machine.h"
#include "shell/program.h"
#include "shell/screenless_run.h"
#include "text/printable.h"

namespace shell {

namespace {

class Launcher {
 public:
  explicit Launcher(Host& host) : host_(host) {}

  void Say(std::string_view text) { host_.WriteError(ProgramLine(text)); }

  void WriteError(const std::string& text) {
    if (!text.empty()) host_.WriteError(text);
  }

  // What the program prints must arrive: a write that fails is said on
  // stderr and ends with the error a full disk or another device would give.
  int PrintOut(std::string_view text) {
    const pc::FileStatus written = host_.WriteOutput(text);
    if (written) return 0;
    WriteError(OutputFailureText(written));
    return OutputFailureStatus(written);
  }

  // Writes what a run without the screen left to say.
  int Finish(const Ending& ending) {
    WriteError(ending.error);
    return ending.output ? PrintOut(*ending.output) : ending.status;
  }

  // --show, --set and --contrast, drawn nowhere.
  int WithoutScreen(const CommandLine& line, const Invocation& invocation, pc::FileSystem& files) {
    const std::unique_ptr<pc::Backend> no_screen = host_.MakeNoScreen();
    pc::Machine machine(*no_screen);
    return Finish(RunWithoutScreen(line, invocation, machine, files, [this](const std::function<void()>& save) {
      host_.HoldEnds();
      save();
    }));
  }

  Launched OnScreen(const CommandLine& line, const Invocation& invocation, pc::FileSystem& files) {
    if (const auto why = host_.ScreenUnusable()) {
      Say(*why);
      return {kCannotStart};
    }
    Outcome outcome;
    try {
      const Screen screen = host_.MakeScreen(line);
      pc::Machine machine(*screen.backend);
      if (screen.monochrome) machine.SetVideoMode(pc::kMonochromeText);
      Program program(machine, files);
      outcome = program.Run();
    } catch (const std::exception& error) {
      // The message may hold TERM's value, which anyone can set.
      Say(text::Printable(error.what()));
      return {kCannotStart};
    }
    // The run-time error report and its sentence, or a save's warning.
    WriteError(OutcomeText(outcome, invocation));
    return {outcome.status, outcome.end};
  }

 private:
  Host& host_;
};

}  // namespace

Launched Launch(const std::vector<std::string_view>& arguments, std::string_view program_path, Quoting quoting,
                std::string_view version, Host& host) {
  Launcher launcher(host);
  const CommandLine line = ParseCommandLine(arguments);
  if (const auto answer = AnswerAtOnce(line, version)) return {launcher.Finish(*answer)};
  std::unique_ptr<pc::FileSystem> files;
  try {
    files = host.OpenFolder(line.folder);
  } catch (const pc::FolderUnusable& error) {
    launcher.WriteError(FolderFailureText(line.folder, error.status));
    return {kCannotStart};
  } catch (const std::exception& error) {
    // The hosts say every failure of their own as FolderUnusable: only a want
    // of memory comes here, which no test can bring about.
    launcher.Say("cannot use the folder " + text::Printable(error.what()));
    return {kCannotStart};
  }
  const Invocation invocation = InvocationOf(program_path, line, files->Folder(), quoting);
  if (line.action != CommandLine::Action::Run) return {launcher.WithoutScreen(line, invocation, *files)};
  return launcher.OnScreen(line, invocation, *files);
}

}  // namespace shell
