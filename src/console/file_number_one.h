#pragma once
// File number 1: the one file the program opens. Read a number at a time, a
// chunk at a time underneath; or written a record at a time and saved whole
// when it is closed. A file that fails is a run-time error: its number and a
// sentence that says what went wrong, in the file system's words.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/errors.h"
#include "console/key_traps.h"
#include "console/sequential_file.h"
#include "pc/file_system.h"

namespace console {

class FileNumberOne {
 public:
  FileNumberOne(pc::FileSystem& files, KeyTraps& keys, const ProgramCounter& counter)
      : files_(files), keys_(keys), counter_(counter) {}

  // The file found by `name` without regard to case; error 53 when there is none.
  void OpenInput(std::string_view name);
  // A file found as for reading, else a new one of the upper-case name.
  void OpenOutput(std::string_view name);
  bool EndOfFile();
  // Error 62 past the end of the data.
  float ReadNumber();
  void WriteNumber(float value);
  void WriteSeparator();
  void EndRecord();
  // Closes the file; one being written is then complete on disk.
  void Close();
  // Closes the file; one still being written is dropped, the old one kept.
  void Abandon();
  // What a save that succeeded still wants said (a folder that would not
  // sync), or nothing.
  const std::string& Warning() const { return warning_; }

 private:
  [[noreturn]] void Fail(const pc::FileStatus& status, const std::string& name, bool saving) const;
  // A read that failed part way is reported (called for every field, so the
  // check itself stays here, inline).
  void CheckInput() const {
    if (input_ && input_->Failed()) Fail(read_failure_, name_, false);
  }

  pc::FileSystem& files_;
  KeyTraps& keys_;
  const ProgramCounter& counter_;
  std::string name_;
  bool output_replaces_ = false;  // the file being written is there already
  pc::FileStatus lookup_;  // what the lookup of the file being written came to
  std::unique_ptr<pc::InputFile> input_file_;
  std::optional<SequentialInput> input_;
  pc::FileStatus read_failure_;  // of the last read from the file
  std::optional<SequentialOutput> output_;
  std::string warning_;
};

}  // namespace console
