#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <vector>

namespace platform {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameButCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Closes a descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  long Read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::read(fd_.Get(), buffer, size);
      if (n >= 0) return static_cast<long>(n);
      if (errno != EINTR) return -errno;
    }
  }

 private:
  Descriptor fd_;
};

// How an entry stands: a regular file, something else, or nothing (a
// dangling link counts as something else).
enum class Kind { Missing, Regular, Other };

Kind KindOf(int dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, 0) == 0) return S_ISREG(st.st_mode) ? Kind::Regular : Kind::Other;
  if (errno == ENOENT && ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::Missing;
  return Kind::Other;
}

int ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  return 0;
}

}  // namespace

// The file a name ends up at once its links are followed: the folder that
// holds it (opened only for lookups) and its name there.
class PosixFileSystem::Target {
 public:
  explicit Target(int dir) : dir_(dir) {}
  ~Target() {
    if (owned_) ::close(dir_);
  }
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
  void MoveTo(int dir) {
    if (owned_) ::close(dir_);
    dir_ = dir;
    owned_ = true;
  }
  int Dir() const { return dir_; }

  std::string name;
  bool exists = false;
  bool via_link = false;
  struct stat st {};

 private:
  int dir_;
  bool owned_ = false;
};

PosixFileSystem::PosixFileSystem(const std::string& path, std::string shown) : shown_(std::move(shown)) {
  dir_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that may be entered but not listed still holds files by name.
  if (dir_ < 0 && errno == EACCES) dir_ = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir_ < 0) throw std::system_error(errno, std::generic_category(), path);
  if (shown_.empty()) {
    shown_ = path;
    if (path == ".") {
      if (char* cwd = ::getcwd(nullptr, 0)) {
        shown_ = cwd;
        std::free(cwd);
      }
    }
  }
}

PosixFileSystem::~PosixFileSystem() { ::close(dir_); }

std::optional<std::string> PosixFileSystem::Find(std::string_view name) {
  std::vector<std::string> regular, other;
  auto consider = [&](const std::string& entry) {
    if (std::find(regular.begin(), regular.end(), entry) != regular.end() ||
        std::find(other.begin(), other.end(), entry) != other.end()) {
      return;
    }
    switch (KindOf(dir_, entry)) {
      case Kind::Regular: regular.push_back(entry); break;
      case Kind::Other: other.push_back(entry); break;
      case Kind::Missing: break;
    }
  };
  // By name first: that needs no right to list the folder.
  std::string upper(name), lower(name);
  std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
  std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
  for (const std::string& candidate : {std::string(name), upper, lower}) consider(candidate);
  if (regular.empty()) {
    const int listed = ::openat(dir_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr) {
      while (const dirent* entry = ::readdir(dir)) {
        if (SameButCase(entry->d_name, name)) consider(entry->d_name);
      }
      ::closedir(dir);
    } else if (listed >= 0) {
      ::close(listed);
    }
  }
  const auto& found = regular.empty() ? other : regular;
  if (found.empty()) return std::nullopt;
  return *std::min_element(found.begin(), found.end());
}

int PosixFileSystem::OpenForReading(int dir, const std::string& name, int& fd) {
  // Non-blocking, so that a FIFO or a device cannot hold the open.
  fd = ::openat(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  return fd < 0 ? errno : 0;
}

FileStatus PosixFileSystem::Open(const std::string& name, std::unique_ptr<InputFile>& file) {
  // Checked before opening too: opening a device can have effects of its own.
  struct stat st {};
  if (::fstatat(dir_, name.c_str(), &st, 0) != 0) return {errno, FileStep::Open};
  if (!S_ISREG(st.st_mode)) return {EINVAL, FileStep::NotRegular};
  int raw = -1;
  if (const int err = OpenForReading(dir_, name, raw)) return {err, FileStep::Open};
  Descriptor fd(raw);
  if (::fstat(fd.Get(), &st) != 0) return {errno, FileStep::Open};
  if (!S_ISREG(st.st_mode)) return {EINVAL, FileStep::NotRegular};
  if (const int err = ClearNonBlocking(fd.Get())) return {err, FileStep::Open};
  file = std::make_unique<PosixInputFile>(fd.Release());
  return {};
}

int PosixFileSystem::ResolveLinks(Target& target) {
  for (int hops = 0; hops < 40; ++hops) {
    if (::fstatat(target.Dir(), target.name.c_str(), &target.st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return errno;
      target.exists = false;
      return 0;
    }
    target.exists = true;
    if (!S_ISLNK(target.st.st_mode)) return 0;
    target.via_link = true;
    std::string link(static_cast<std::size_t>(std::max<off_t>(target.st.st_size, 255)) + 1, '\0');
    for (;;) {
      const ssize_t n = ::readlinkat(target.Dir(), target.name.c_str(), link.data(), link.size());
      if (n < 0) return errno;
      if (static_cast<std::size_t>(n) < link.size()) {
        link.resize(static_cast<std::size_t>(n));
        break;
      }
      link.resize(link.size() * 2);
    }
    const auto slash = link.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : slash == 0 ? "/" : link.substr(0, slash);
    const std::string base = slash == std::string::npos ? link : link.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") {
      // The link names a folder.
      target.st = {};
      target.st.st_mode = S_IFDIR;
      return 0;
    }
    if (!folder.empty()) {
      const int next = ::openat(target.Dir(), folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (next < 0) return errno;
      target.MoveTo(next);
    }
    target.name = base;
  }
  return ELOOP;
}

std::string PosixFileSystem::TemporaryName(const std::string& name) {
  unsigned char random[6] = {};
  if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto mix = static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 20);
    for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(mix >> (8 * i));
  }
  std::string text = name + ".tmp-";
  for (unsigned char byte : random) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", byte);
    text += hex;
  }
  return text;
}

int PosixFileSystem::CreateTemporary(int dir, const std::string& name, mode_t mode, int& fd,
                                     std::string& temporary) {
  // Unnamed: nothing of it can be left behind, whatever ends the process.
  if (unnamed_files_) {
    fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
      temporary.clear();
      return 0;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return errno;
  }
  for (int tries = 0; tries < 16; ++tries) {
    temporary = TemporaryName(name);
    fd = ::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int PosixFileSystem::LinkTemporary(int fd, int dir, const std::string& name, std::string& temporary) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int tries = 0; tries < 16; ++tries) {
    temporary = TemporaryName(name);
    if (::linkat(AT_FDCWD, self.c_str(), dir, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno == ENOENT && ::linkat(fd, "", dir, temporary.c_str(), AT_EMPTY_PATH) == 0) return 0;  // no /proc
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int PosixFileSystem::WriteAll(int fd, std::string_view data, off_t offset, std::size_t& written) {
  written = 0;
  while (written < data.size()) {
    const ssize_t n = ::pwrite(fd, data.data() + written, data.size() - written,
                               offset + static_cast<off_t>(written));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

int PosixFileSystem::Flush(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

int PosixFileSystem::ChangeOwner(int fd, uid_t owner, gid_t group) {
  return ::fchown(fd, owner, group) == 0 ? 0 : errno;
}

int PosixFileSystem::RenameOver(int dir, const std::string& from, const std::string& to) {
  return ::renameat(dir, from.c_str(), dir, to.c_str()) == 0 ? 0 : errno;
}

int PosixFileSystem::Truncate(int fd, off_t length) { return ::ftruncate(fd, length) == 0 ? 0 : errno; }

int PosixFileSystem::SyncFolder(int dir) {
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened or synced (no right to read it, a file
  // system without folder sync) leaves the rename as the system keeps it.
  if (fd < 0) return errno == EACCES ? 0 : errno;
  const int rc = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return rc == EINVAL || rc == EROFS ? 0 : rc;
}

FileStatus PosixFileSystem::Replace(const std::string& name, std::string_view contents) {
  Target target(dir_);
  target.name = name;
  if (const int err = ResolveLinks(target)) return {err, FileStep::Open};
  if (target.exists && !S_ISREG(target.st.st_mode)) return {EINVAL, FileStep::NotRegular};
  // A link whose file has gone is not made to point at a new one.
  if (!target.exists && target.via_link) return {ENOENT, FileStep::Open};
  bool in_place = target.exists && target.st.st_nlink > 1;
  if (!in_place) {
    FileStatus status = ReplaceByRename(target, contents, in_place);
    if (!in_place) return status;
  }
  return RewriteInPlace(target, contents);
}

FileStatus PosixFileSystem::ReplaceByRename(const Target& target, std::string_view contents, bool& in_place) {
  // Where the rename cannot keep the file what it was, the caller rewrites it
  // in place instead: a folder we may not write to, an owner we may not give,
  // a file that is a mount point or on another device.
  const bool exists = target.exists;
  int raw = -1;
  std::string temporary;
  if (const int err = CreateTemporary(target.Dir(), target.name, exists ? 0600 : 0666, raw, temporary)) {
    if (exists && (err == EACCES || err == EPERM)) {
      in_place = true;
      return {};
    }
    return {err, FileStep::Create};
  }
  Descriptor fd(raw);
  struct Leftover {
    int dir;
    std::string& name;
    bool keep = false;
    ~Leftover() {
      if (!keep && !name.empty()) ::unlinkat(dir, name.c_str(), 0);
    }
  } leftover{target.Dir(), temporary};

  std::size_t written = 0;
  if (const int err = WriteAll(fd.Get(), contents, 0, written)) return {err, FileStep::Write};
  if (exists) {
    struct stat mine {};
    if (::fstat(fd.Get(), &mine) != 0) return {errno, FileStep::Owner};
    if (mine.st_uid != target.st.st_uid || mine.st_gid != target.st.st_gid) {
      if (const int err = ChangeOwner(fd.Get(), target.st.st_uid, target.st.st_gid)) {
        if (err != EPERM) return {err, FileStep::Owner};
        in_place = true;
        return {};
      }
    }
    // After the owner: a change of owner clears the set-id bits. The umask
    // must not narrow the old permissions either.
    if (::fchmod(fd.Get(), target.st.st_mode & 07777) != 0) return {errno, FileStep::Owner};
  }
  if (const int err = Flush(fd.Get())) return {err, FileStep::Flush};
  if (temporary.empty()) {
    if (const int err = LinkTemporary(fd.Get(), target.Dir(), target.name, temporary)) {
      if (!unnamed_files_) return {err, FileStep::Create};
      // No way to name an unnamed file here: start again with a named one.
      unnamed_files_ = false;
      ::close(fd.Release());
      return ReplaceByRename(target, contents, in_place);
    }
  }
  if (::close(fd.Release()) != 0) return {errno, FileStep::Write};
  if (const int err = RenameOver(target.Dir(), temporary, target.name)) {
    if (exists && (err == EBUSY || err == EXDEV)) {
      in_place = true;
      return {};
    }
    return {err, FileStep::Rename};
  }
  leftover.keep = true;
  // The file is saved; a folder that fails to sync only delays it on disk.
  return {0, FileStep::None, SyncFolder(target.Dir())};
}

FileStatus PosixFileSystem::RewriteInPlace(const Target& target, std::string_view contents) {
  const int raw = ::openat(target.Dir(), target.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (raw < 0) return {errno == ELOOP ? EINVAL : errno, errno == ELOOP ? FileStep::NotRegular : FileStep::Open};
  Descriptor fd(raw);
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return {errno, FileStep::Open};
  if (!S_ISREG(st.st_mode) || st.st_dev != target.st.st_dev || st.st_ino != target.st.st_ino) {
    return {EINVAL, FileStep::NotRegular};
  }
  if (const int err = ClearNonBlocking(fd.Get())) return {err, FileStep::Open};
  if (static_cast<std::size_t>(st.st_size) > kInPlaceLimit) return {EFBIG, FileStep::Read};

  // The old contents, to put back if the rewrite fails half-way.
  std::string old;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {errno, FileStep::Read};
    if (n == 0) break;
    old.append(buffer, static_cast<std::size_t>(n));
    if (old.size() > kInPlaceLimit) return {EFBIG, FileStep::Read};
  }

  std::size_t written = 0;
  FileStatus status;
  if (const int err = WriteAll(fd.Get(), contents, 0, written)) {
    status = {err, FileStep::Write};
  } else if (const int err2 = Truncate(fd.Get(), static_cast<off_t>(contents.size()))) {
    status = {err2, FileStep::Write};
  } else if (const int err3 = Flush(fd.Get())) {
    status = {err3, FileStep::Flush};
  } else {
    return {};
  }
  if (written == 0) return status;  // nothing reached the file
  std::size_t restored = 0;
  if (WriteAll(fd.Get(), old, 0, restored) != 0 || Truncate(fd.Get(), static_cast<off_t>(old.size())) != 0 ||
      Flush(fd.Get()) != 0) {
    status.step = FileStep::Restore;
  }
  return status;
}

}  // namespace platform
