#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

namespace platform {

namespace {

bool SameButCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int rc = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  // Some file systems cannot sync a folder; the rename itself has happened.
  return rc == EINVAL ? 0 : rc;
}

}  // namespace

std::string PosixFileSystem::Path(const std::string& name) const { return folder_ + "/" + name; }

std::optional<std::string> PosixFileSystem::Find(std::string_view name) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder_.c_str()), ::closedir);
  if (!dir) return std::nullopt;
  std::vector<std::string> matches;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (SameButCase(entry->d_name, name)) matches.emplace_back(entry->d_name);
  }
  if (matches.empty()) return std::nullopt;
  return *std::min_element(matches.begin(), matches.end());
}

FileStatus PosixFileSystem::Read(const std::string& name, std::string& contents) {
  const int fd = ::open(Path(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {errno, "open"};
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return {EISDIR, "open"};
  }
  contents.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return {err, "read"};
    }
    if (n == 0) break;
    contents.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return {};
}

int PosixFileSystem::CreateTemporary(const std::string& path, mode_t mode, int& fd) {
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  // The umask must not narrow the old file's permissions.
  if (::fchmod(fd, mode) != 0) return errno;
  return 0;
}

int PosixFileSystem::WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int PosixFileSystem::Flush(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

int PosixFileSystem::RenameOver(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

FileStatus PosixFileSystem::Replace(const std::string& name, std::string_view contents) {
  // A link is followed, so that the file it names is updated and the link stays.
  std::string target = Path(name);
  mode_t mode = 0644;
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      char resolved[PATH_MAX];
      if (::realpath(target.c_str(), resolved) == nullptr) return {errno, "open"};
      target = resolved;
      if (::stat(target.c_str(), &st) != 0) return {errno, "open"};
    }
    if (S_ISDIR(st.st_mode)) return {EISDIR, "open"};
    mode = st.st_mode & 07777;
  }
  const std::string temporary = target + ".tmp-" + std::to_string(::getpid());
  int fd = -1;
  FileStatus status;
  if (int err = CreateTemporary(temporary, mode, fd)) {
    status = {err, "create"};
  } else if (int err2 = WriteAll(fd, contents)) {
    status = {err2, "write"};
  } else if (int err3 = Flush(fd)) {
    status = {err3, "flush"};
  }
  if (fd >= 0 && ::close(fd) != 0 && status) status = {errno, "close"};
  if (status) {
    if (int err = RenameOver(temporary, target)) status = {err, "rename"};
  }
  if (!status) {
    if (fd >= 0) ::unlink(temporary.c_str());
    return status;
  }
  if (int err = SyncFolder(FolderOf(target))) return {err, "flush"};
  return {};
}

}  // namespace platform
