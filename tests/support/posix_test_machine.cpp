#include "support/posix_test_machine.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "host/posix/file_error.h"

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

std::vector<std::string> TempFolder::Entries() const { return EntriesOf(path_); }

std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool MakeDevice(const TempFolder& folder, const std::string& name, unsigned major, unsigned minor) {
  return ::mknod((folder.Path() + "/" + name).c_str(), S_IFCHR | 0666, makedev(major, minor)) == 0;
}

namespace {

// The file's bytes up to a point, then a failing read.
class FailingInput : public pc::InputFile {
 public:
  FailingInput(std::unique_ptr<pc::InputFile> file, std::size_t good, int error)
      : file_(std::move(file)), left_(good), error_(error) {}
  pc::FileStatus Read(char* buffer, std::size_t size, std::size_t& count) override {
    count = 0;
    if (left_ == 0) return host::posix::Failure(error_, pc::FileStep::Read);
    pc::FileStatus status = file_->Read(buffer, std::min(size, left_), count);
    left_ -= count;
    return status;
  }

 private:
  std::unique_ptr<pc::InputFile> file_;
  std::size_t left_;
  int error_;
};

}  // namespace

pc::FileStatus FaultyFileSystem::Open(const std::string& name, std::unique_ptr<pc::InputFile>& file) {
  const pc::FileStatus status = PosixFileSystem::Open(name, file);
  if (status && fail_reading != 0) {
    file = std::make_unique<FailingInput>(std::move(file), fail_reading_after, fail_reading);
  }
  return status;
}

int FaultyFileSystem::OpenForReading(int dir, const std::string& name, int& fd) {
  return fail_read ? fail_read : PosixFileSystem::OpenForReading(dir, name, fd);
}

int FaultyFileSystem::LookUp(int dir, const std::string& name, struct stat& st, bool follow) {
  if (fail_lookup && (fail_lookup_of.empty() || name == fail_lookup_of)) return fail_lookup;
  return PosixFileSystem::LookUp(dir, name, st, follow);
}

int FaultyFileSystem::CreateTemporary(int dir, const std::string& name, mode_t mode, int& fd,
                                      std::string& temporary) {
  if (fail_create) return fail_create;
  // The product's own named path, as on a file system without O_TMPFILE.
  if (no_unnamed_files) unnamed_files_ = false;
  return PosixFileSystem::CreateTemporary(dir, name, mode, fd, temporary);
}

int FaultyFileSystem::CreateUnderName(int dir, const std::string& name, mode_t mode, int& fd, bool& unnamed) {
  if (fail_create) return fail_create;
  if (no_unnamed_files) unnamed_files_ = false;
  return PosixFileSystem::CreateUnderName(dir, name, mode, fd, unnamed);
}

int FaultyFileSystem::LinkTemporary(int fd, int dir, const std::string& name, std::string& temporary) {
  return fail_link ? fail_link : PosixFileSystem::LinkTemporary(fd, dir, name, temporary);
}

std::string FaultyFileSystem::TemporaryName(const std::string& name) {
  if (temporary_names.empty()) return PosixFileSystem::TemporaryName(name);
  std::string next = temporary_names.front();
  temporary_names.erase(temporary_names.begin());
  return next;
}

int FaultyFileSystem::WriteAll(int fd, std::string_view data, off_t offset, std::size_t& written) {
  return WriteWith(fail_write, data,
                   [&](std::string_view part) { return PosixFileSystem::WriteAll(fd, part, offset, written); });
}
int FaultyFileSystem::Flush(int fd) {
  const int err = Take(fail_flush);
  return err ? err : PosixFileSystem::Flush(fd);
}
int FaultyFileSystem::ChangeOwner(int fd, uid_t owner, gid_t group) {
  return fail_chown ? fail_chown : PosixFileSystem::ChangeOwner(fd, owner, group);
}
int FaultyFileSystem::SetAttribute(int fd, const std::string& name, const std::string* value) {
  return fail_attribute ? fail_attribute : PosixFileSystem::SetAttribute(fd, name, value);
}
int FaultyFileSystem::ReopenForWriting(int path, int dir, const std::string& name, const struct stat& st, int& fd) {
  fd = -1;
  if (fail_reopen) return fail_reopen;
  return PosixFileSystem::ReopenForWriting(path, dir, name, st, fd);
}
int FaultyFileSystem::CheckFileSystem(int fd, bool& pseudo) {
  if (fail_statfs && (!fail_statfs_only_looking || (::fcntl(fd, F_GETFL) & O_PATH) != 0)) return fail_statfs;
  const int err = PosixFileSystem::CheckFileSystem(fd, pseudo);
  if (!err && pseudo_file_system) pseudo = true;
  return err;
}
int FaultyFileSystem::RenameOver(int dir, const std::string& from, const std::string& to) {
  return fail_rename ? fail_rename : PosixFileSystem::RenameOver(dir, from, to);
}
int FaultyFileSystem::Truncate(int fd, off_t length) {
  const int err = Take(fail_truncate);
  return err ? err : PosixFileSystem::Truncate(fd, length);
}
int FaultyFileSystem::SyncFolder(int dir) { return fail_sync ? fail_sync : PosixFileSystem::SyncFolder(dir); }

}  // namespace testing_support
