#pragma once
// The services the program is built on, as its statements call them: the
// text screen, the line input, the key traps with their check points, and
// file number 1. Each lives in a room of its own; this is the one object the
// program holds, and it wires the rooms together. The screen is the one in
// video memory that the direct video routines write.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/errors.h"
#include "console/file_number_one.h"
#include "console/key_traps.h"
#include "console/line_input.h"
#include "console/text_screen.h"
#include "pc/file_system.h"
#include "pc/key.h"
#include "pc/machine.h"

namespace console {

class Console {
 public:
  // File number 1 is a file of `files`.
  Console(pc::Machine& machine, pc::FileSystem& files)
      : machine_(machine), screen_(machine, counter_), keys_(machine, counter_), line_(screen_, keys_),
        file_(files, keys_, counter_) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // 25 x 80 screen, colours 7 on 0, cursor at the top left, no key trapped.
  void Start();

  // The text screen.
  void SetColors(int foreground, int background) { screen_.SetColors(foreground, background); }
  void SetColors(float foreground, float background) { screen_.SetColors(foreground, background); }
  void Locate(int row, int column) { screen_.Locate(row, column); }
  void Cls() { screen_.Cls(); }
  void Print(std::string_view text) { screen_.Print(text); }
  void EndLine() { screen_.EndLine(); }
  void PrintLine(std::string_view text) {
    Print(text);
    EndLine();
  }
  ScreenCells SaveScreen() const { return screen_.Save(); }
  void RestoreScreen(const ScreenCells& before) { screen_.Restore(before); }

  // The line input.
  std::vector<float> InputNumbers(std::string_view prompt, int count) { return line_.InputNumbers(prompt, count); }
  void RestoreAroundLastLine(const ScreenCells& before) { line_.RestoreAroundLastLine(before); }

  // The key traps (F1, F3, F10) and the check points between statements.
  void BindKey(pc::Key::Code key, std::function<void()> handler) { keys_.Bind(key, std::move(handler)); }
  void EnableKey(pc::Key::Code key) { keys_.Enable(key); }
  void CheckPoint(int location) { keys_.CheckPoint(location); }

  // File number 1.
  void OpenInput(std::string_view name) { file_.OpenInput(name); }
  void OpenOutput(std::string_view name) { file_.OpenOutput(name); }
  bool EndOfFile() { return file_.EndOfFile(); }
  float ReadNumber() { return file_.ReadNumber(); }
  void WriteNumber(float value) { file_.WriteNumber(value); }
  void WriteSeparator() { file_.WriteSeparator(); }
  void EndRecord() { file_.EndRecord(); }
  // Closes file number 1; a file being written is then complete on disk.
  void CloseAll() { file_.Close(); }
  // Ends the program after a run-time error: the open save is dropped.
  void AbandonFiles() { file_.Abandon(); }
  // What a save that succeeded still wants said (a folder that would not
  // sync), or nothing.
  const std::string& Warning() const { return file_.Warning(); }

  // Ends the program. Files are closed; one still being written is dropped.
  [[noreturn]] void End(int status = 0);
  // The report of a run-time error, on the screen in 7 on 0; returns its text.
  std::string ShowErrorReport(const RuntimeError& error);

  // Where the cursor is and what is selected: the idle check compares them.
  int CursorRow() const { return screen_.CursorRow(); }
  int CursorColumn() const { return screen_.CursorColumn(); }
  std::uint8_t Attribute() const { return screen_.Attribute(); }
  std::size_t BufferedKeys() const { return keys_.BufferedKeys(); }
  int HandlerRuns() const { return keys_.HandlerRuns(); }
  int Location() const { return counter_.Location(); }  // of the statement being run

 private:
  pc::Machine& machine_;
  ProgramCounter counter_;
  TextScreen screen_;
  KeyTraps keys_;
  LineInput line_;
  FileNumberOne file_;
};

}  // namespace console
