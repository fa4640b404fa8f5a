#include "support/test_machine.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

TempFolder::TempFolder() {
  std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/vcraft-XXXXXX");
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  for (const std::string& name : Entries()) {
    const std::string path = path_ + "/" + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
  }
  ::rmdir(path_.c_str());
}

void TempFolder::Write(const std::string& name, const std::string& contents) const {
  std::ofstream out(path_ + "/" + name, std::ios::binary);
  out << contents;
}

std::string TempFolder::Read(const std::string& name) const {
  std::ifstream in(path_ + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> TempFolder::Entries() const {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path_.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

platform::FileStatus FaultyFileSystem::Read(const std::string& name, std::string& contents) {
  if (fail_read) return {fail_read, "open"};
  return PosixFileSystem::Read(name, contents);
}

int FaultyFileSystem::CreateTemporary(const std::string& path, mode_t mode, int& fd) {
  if (fail_create) return fail_create;
  return PosixFileSystem::CreateTemporary(path, mode, fd);
}
int FaultyFileSystem::WriteAll(int fd, std::string_view data) {
  if (fail_write) {
    // Part of the record reaches the disk before the failure.
    PosixFileSystem::WriteAll(fd, data.substr(0, data.size() / 2));
    return fail_write;
  }
  return PosixFileSystem::WriteAll(fd, data);
}
int FaultyFileSystem::Flush(int fd) { return fail_flush ? fail_flush : PosixFileSystem::Flush(fd); }
int FaultyFileSystem::RenameOver(const std::string& from, const std::string& to) {
  return fail_rename ? fail_rename : PosixFileSystem::RenameOver(from, to);
}

std::uint8_t TestMachine::Cell(int row, int column, int byte) {
  const auto offset = static_cast<std::uint16_t>(((row - 1) * 80 + (column - 1)) * 2 + byte);
  return machine.ActiveSegment().Read(offset);
}

std::string TestMachine::Text(int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) text += static_cast<char>(Char(row, column));
  return text;
}

bool TestMachine::AllAttr(int row, int first, int last, std::uint8_t attribute) {
  for (int column = first; column <= last; ++column) {
    if (Attr(row, column) != attribute) return false;
  }
  return true;
}

ProgramRun::ProgramRun(const std::optional<std::string>& config) {
  if (config) folder.Write("VCRAFT.CFG", *config);
}

void ProgramRun::Run() {
  try {
    outcome = program.Run();
  } catch (const platform::ScriptExhausted&) {
  }
}

}  // namespace testing_support
