#pragma once
// The colour-setup program: start-up, the endless preview, the three key
// handlers and the configuration file. One object owns all of the program's
// state, so that every test can build a fresh machine.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "pc/backend.h"
#include "pc/file_system.h"
#include "pc/machine.h"
#include "shell/color_scheme.h"
#include "windows/window_stack.h"

namespace shell {

struct Outcome {
  int status = 0;        // exit status: 0 or a run-time error number
  std::string report;    // the run-time error report as shown on the screen
  std::string sentence;  // what went wrong, in plain words
  std::string warning;   // what a save that succeeded still wants said
  // Asked to end from outside: the main ends as its host's programs do.
  pc::EndReason end = pc::EndReason::None;
  std::optional<ColorScheme> unsaved;  // the colours a failed save did not save
  std::optional<ColorScheme> saved = std::nullopt;  // the colours a save wrote, for what is said of them
};

class Program {
 public:
  // The configuration file is in `files`.
  Program(pc::Machine& machine, pc::FileSystem& files);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Runs until the program ends and says how it ended.
  Outcome Run();
  // The scheme as the program would take it, drawn nowhere: start-up and one
  // preview pass, with their errors. `written` gets its written form.
  Outcome ShowScheme(std::string& written);
  // Saves `scheme` as F10 does.
  Outcome SetScheme(const ColorScheme& scheme);

  console::Console& Console() { return console_; }  // the console it runs on
  windows::WindowStack& WindowStack() { return windows_; }
  ColorScheme& Scheme() { return scheme_; }

  // The steps, public so that tests can drive them one by one.
  void StartUp();
  void RepaintPreview();
  void LoadColorScheme();
  void SaveColorScheme();
  void ChangeColors();
  void ShowColorChart();
  void QuitNoSave();
  void QuitAndSave();

 private:
  enum class Pair { Title, Value, Label, Status };
  // Runs `body`, and says how the program ended in it.
  Outcome Guarded(const std::function<void()>& body);
  Outcome Failed(const console::RuntimeError& error);
  void SelectPair(Pair pair);
  // The key a click on a cell stands for: a key's name on the status line is
  // that key, an entry of the chart its number. Only what the screen shows
  // is hit, so a click acts as the key would at the moment it comes.
  std::optional<pc::Key> ClickedKey(int row, int column) const;
  std::optional<pc::Key> StatusLineClick(int row, int column) const;
  std::optional<pc::Key> ChartClick(int row, int column) const;
  bool Shows(int row, int column, std::string_view text) const;

  pc::Machine& machine_;
  console::Console console_;
  windows::WindowStack windows_;
  ColorScheme scheme_;
  std::optional<ColorScheme> saved_;  // what the last save that completed wrote
};

}  // namespace shell
