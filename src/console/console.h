#pragma once
// The console, key-trap and sequential-file services the program is built on.
// The screen is the one in video memory that the direct video routines write.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/errors.h"
#include "console/sequential_file.h"
#include "pc/file_system.h"
#include "pc/key.h"
#include "pc/machine.h"

namespace console {

// The trappable keys with their key numbers; a lower number is serviced first.
enum class TrapKey : int { F1 = 1, F3 = 3, F10 = 10 };

// Keys that are not trapped wait here for the next line input. A full buffer
// drops further keys, as the PC's did.
inline constexpr std::size_t kKeyboardBufferSize = 256;
inline constexpr std::size_t kMaxInputLine = 255;

class Console {
 public:
  // File number 1 is a file of `files`.
  Console(pc::Machine& machine, pc::FileSystem& files) : machine_(machine), files_(files) {}

  // 25 x 80 screen, colours 7 on 0, cursor at the top left, no key trapped.
  void Start();

  // Foreground 0-31 (16-31 blink), background 0-15 (shown mod 8); else error 5.
  void SetColors(int foreground, int background);
  // Rounds both values to integers first (error 6 when one does not fit).
  void SetColors(float foreground, float background);
  // Row 1-25, column 1-80; else error 5.
  void Locate(int row, int column);
  void Cls();
  void Print(std::string_view text);
  void EndLine();
  void PrintLine(std::string_view text) {
    Print(text);
    EndLine();
  }
  // Shows the prompt, reads one edited line and takes `count` numbers from it.
  std::vector<float> InputNumbers(std::string_view prompt, int count);

  // The 25 x 80 cells, character and attribute.
  using ScreenCells = std::array<std::uint8_t, pc::kScreenBytes>;
  ScreenCells SaveScreen() const;
  void RestoreScreen(const ScreenCells& before);
  // Puts back the cells of `before` that the last line input did not write:
  // the screen is then what that input alone would have left on `before`.
  void RestoreAroundLastLine(const ScreenCells& before);

  void BindKey(TrapKey key, std::function<void()> handler);
  void EnableKey(TrapKey key);
  // Between two statements: takes in keys and runs the handler of the lowest
  // pending key. `location` names the statement that follows.
  void CheckPoint(int location);

  // File number 1.
  void OpenInput(std::string_view name);
  void OpenOutput(std::string_view name);
  bool EndOfFile();
  float ReadNumber();
  void WriteNumber(float value);
  void WriteSeparator();
  void EndRecord();
  // Closes file number 1; a file being written is then complete on disk.
  void CloseAll();
  // Ends the program. Files are closed; one still being written is dropped.
  [[noreturn]] void End(int status = 0);

  // The report of a run-time error, on the screen in 7 on 0; returns its text.
  std::string ShowErrorReport(const RuntimeError& error);
  // Ends the program after a run-time error: the open save is dropped.
  void AbandonFiles();
  // What a save that succeeded still wants said (a folder that would not
  // sync), or nothing.
  const std::string& Warning() const { return warning_; }

  // Where the cursor is and what is selected: the idle check compares them.
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  std::uint8_t Attribute() const { return attribute_; }
  std::size_t BufferedKeys() const { return buffer_.size(); }
  int HandlerRuns() const { return handler_runs_; }
  int Location() const { return location_; }  // of the statement being run

 private:
  struct Trap {
    std::function<void()> handler;
    bool enabled = false;
    bool pending = false;
    bool running = false;
  };
  static std::size_t TrapIndex(TrapKey key);
  // A run-time error at the statement being run.
  [[noreturn]] void Fail(int code, std::string sentence) const;
  std::optional<TrapKey> TrapFor(pc::Key key) const;

  void PutCell(int row, int column, std::uint8_t ch);
  void ScrollUp();
  void SyncCursor();
  void TakeKeys();
  void CheckSignal() const;
  pc::Key NextKey();
  void BackOneCell();
  // The cursor as a cell number counted from row 1 as it stood when the line
  // input began, so that scrolling does not move it.
  int LinePosition() const;
  [[noreturn]] void FailFile(const pc::FileStatus& status, const std::string& name, bool saving) const;
  // A read that failed part way is reported (called for every field, so the
  // check itself stays here, inline).
  void CheckInput() const {
    if (input_ && input_->Failed()) FailInput();
  }
  [[noreturn]] void FailInput() const;

  pc::Machine& machine_;
  pc::FileSystem& files_;
  int row_ = 1;
  int column_ = 1;  // 81: the next character goes to the next row
  std::uint8_t attribute_ = 7;
  bool cursor_visible_ = false;
  std::array<Trap, 3> traps_{};
  std::deque<pc::Key> buffer_;
  std::vector<pc::Event> arrived_;
  int end_signal_ = 0;  // a request to end has come, by this signal
  int location_ = 0;
  int handler_runs_ = 0;

  // What the last line input wrote: the cells from line_first_ up to
  // line_end_, in LinePosition terms. scrolls_ counts every scroll;
  // line_scroll_base_ is its count when that input began.
  int scrolls_ = 0;
  int line_scroll_base_ = 0;
  int line_first_ = 0;
  int line_end_ = 0;

  std::string file_name_;
  bool output_replaces_ = false;  // the file being written is there already
  std::unique_ptr<pc::InputFile> input_file_;
  std::optional<SequentialInput> input_;
  pc::FileStatus read_failure_;  // of the last read from the file
  std::optional<SequentialOutput> output_;
  // Once the file is saved, the program ends as the save key says: a request
  // to end that came during the save no longer counts.
  bool saved_ = false;
  std::string warning_;
};

}  // namespace console
