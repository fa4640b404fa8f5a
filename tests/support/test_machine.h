#pragma once
// A fresh headless PC for each test: scripted keys, a fake clock, a scratch
// folder for the configuration file, and the program on top.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/posix_file_system.h"
#include "shell/program.h"

namespace testing_support {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  void Write(const std::string& name, const std::string& contents) const;
  std::string Read(const std::string& name) const;
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

// Makes chosen steps of a save fail with an errno value.
class FaultyFileSystem : public platform::PosixFileSystem {
 public:
  using PosixFileSystem::PosixFileSystem;
  int fail_create = 0, fail_write = 0, fail_flush = 0, fail_rename = 0, fail_read = 0;

  platform::FileStatus Read(const std::string& name, std::string& contents) override;

 protected:
  int CreateTemporary(const std::string& path, mode_t mode, int& fd) override;
  int WriteAll(int fd, std::string_view data) override;
  int Flush(int fd) override;
  int RenameOver(const std::string& from, const std::string& to) override;
};

struct TestMachine {
  TempFolder folder;
  platform::HeadlessBackend backend;
  FaultyFileSystem files{folder.Path()};
  platform::Machine machine{backend, files};

  std::uint8_t Char(int row, int column) { return Cell(row, column, 0); }
  std::uint8_t Attr(int row, int column) { return Cell(row, column, 1); }
  // The characters of columns first..last of a row, as raw bytes.
  std::string Text(int row, int first = 1, int last = 80);
  // Every attribute of columns first..last of a row equals `attribute`.
  bool AllAttr(int row, int first, int last, std::uint8_t attribute);

 private:
  std::uint8_t Cell(int row, int column, int byte);
};

// The program on a test machine; Run() returns when it ends or when it waits
// for a key that the script does not have.
struct ProgramRun : TestMachine {
  shell::Program program{machine};
  std::optional<shell::Outcome> outcome;

  explicit ProgramRun(const std::optional<std::string>& config = std::string("7,1,15,1,14,1\r\n"));
  void Run();
  bool Ended() const { return outcome.has_value(); }
};

}  // namespace testing_support
