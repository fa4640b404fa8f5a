#include "host/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/random.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <stdexcept>
#include <vector>

#include "host/posix/descriptor.h"
#include "host/posix/file_error.h"
#include "host/posix/file_lock.h"
#include "host/posix/path_walk.h"
#include "host/posix/process.h"
#include "text/ascii.h"

namespace host::posix {

namespace {

bool SameButCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (text::AsciiLower(a[i]) != text::AsciiLower(b[i])) return false;
  }
  return true;
}

class PosixInputFile : public pc::InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  pc::FileStatus Read(char* buffer, std::size_t size, std::size_t& count) override {
    count = 0;
    for (;;) {
      const ssize_t n = ::read(fd_.Get(), buffer, size);
      if (n > 0) {
        count = static_cast<std::size_t>(n);
        return {};
      }
      if (n == 0) {
        Finished();
        return {};
      }
      if (errno != EINTR) return Failure(errno, pc::FileStep::Read);
    }
  }
  void Finished() override {
    if (locked_) UnlockFile(fd_.Get());
    locked_ = false;
  }

 private:
  Descriptor fd_;
  bool locked_ = true;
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

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True for a folder whose names may not be removed (chattr +a, or +i): a
// named temporary file put there could never be taken away again.
bool KeepsEveryName(int dir) {
  struct statx sx {};
  if (::statx(dir, "", AT_EMPTY_PATH, 0, &sx) != 0) return false;
  return (sx.stx_attributes & sx.stx_attributes_mask & (STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE)) != 0;
}

// Names the unnamed file `fd` as `name` in `dir`: through /proc, else by
// descriptor, which needs a right that containers often lack.
int LinkUnnamed(int fd, int dir, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno == ENOENT && ::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return errno;
}

// Opens the file that `path` (an O_PATH descriptor) stands for, for reading
// and writing. Through /proc the very file is reopened; without it, by name,
// checked to be the same file.
int ReopenForWriting(int path, int dir, const std::string& name, const struct stat& st, int& fd) {
  fd = ::open(("/proc/self/fd/" + std::to_string(path)).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::openat(dir, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  if (fd < 0) return errno;
  struct stat now {};
  if (::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || !SameFile(now, st)) return EINVAL;
  return ClearNonBlocking(fd);
}

// Reads a list or a value of extended attributes into `out`, growing it as
// needed; `get` returns the size or -1.
template <typename Get>
int ReadAttributeData(std::string& out, Get get) {
  for (;;) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return errno;
    out.resize(static_cast<std::size_t>(size));
    if (size == 0) return 0;
    const ssize_t n = get(out.data(), out.size());
    if (n >= 0) {
      out.resize(static_cast<std::size_t>(n));
      return 0;
    }
    if (errno != ERANGE) return errno;  // it grew meanwhile: ask again
  }
}

struct Attribute {
  std::string name, value;
};

// Every extended attribute of `fd`; none where the file system has none.
int ReadAttributes(int fd, std::vector<Attribute>& out) {
  std::string list;
  if (const int err = ReadAttributeData(list, [fd](char* b, std::size_t n) { return ::flistxattr(fd, b, n); })) {
    return err == ENOTSUP ? 0 : err;
  }
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = std::min(list.find('\0', at), list.size());
    Attribute attribute{list.substr(at, end - at), {}};
    at = end + 1;
    if (attribute.name.empty()) continue;
    const char* name = attribute.name.c_str();
    const int err =
        ReadAttributeData(attribute.value, [fd, name](char* b, std::size_t n) { return ::fgetxattr(fd, name, b, n); });
    if (err == ENODATA) continue;  // removed meanwhile
    if (err) return err;
    out.push_back(std::move(attribute));
  }
  return 0;
}

const Attribute* FindAttribute(const std::vector<Attribute>& attributes, const std::string& name) {
  for (const Attribute& attribute : attributes) {
    if (attribute.name == name) return &attribute;
  }
  return nullptr;
}

constexpr std::size_t kChunk = 64 * 1024;

// Writes all of `data` at `offset` of a file of our own.
int PutAll(int fd, std::string_view data, off_t offset) {
  while (!data.empty()) {
    const ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    data.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return 0;
}

}  // namespace

PosixFileSystem::PosixFileSystem(const std::string& path, std::string shown) : shown_(std::move(shown)) {
  std::string cwd;
  if (char* here = ::getcwd(nullptr, 0)) {
    cwd = here;
    std::free(here);
  }
  // Walked entry by entry, so that a link of another user's on the way is
  // known: the folder is read through it, but nothing is saved there.
  WalkedPath walked;
  if (const int err = WalkPath(AT_FDCWD, path, path.empty() || path.front() == '/' ? "" : cwd, true, walked)) {
    throw pc::FolderUnusable(path, {FileErrorOf(err), pc::FileStep::Open,
                                    err == kEntryChanged ? kEntryChangedText : OpenFailure(err)});
  }
  if (!walked.foreign_link.empty()) {
    foreign_link_ = walked.foreign_link;
    foreign_owner_ = DescribeUser(walked.foreign_owner);
  }
  // Held for lookups only, so that a folder that may be entered but not
  // listed still holds files by name; listing opens it again.
  dir_ = walked.folder.Release();
  if (shown_.empty()) shown_ = path == "." && !cwd.empty() ? cwd : path;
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
  for (const std::string& candidate : {std::string(name), text::AsciiUpper(name), text::AsciiLower(name)}) {
    consider(candidate);
  }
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

pc::FileStatus PosixFileSystem::Open(const std::string& name, std::unique_ptr<pc::InputFile>& file) {
  // Checked before opening too: opening a device can have effects of its own.
  struct stat st {};
  if (::fstatat(dir_, name.c_str(), &st, 0) != 0) return Failure(errno, pc::FileStep::Open);
  if (!S_ISREG(st.st_mode)) return {pc::FileError::NotRegular, pc::FileStep::Open};
  int raw = -1;
  if (const int err = OpenForReading(dir_, name, raw)) return Failure(err, pc::FileStep::Open);
  Descriptor fd(raw);
  if (::fstat(fd.Get(), &st) != 0) return Failure(errno, pc::FileStep::Open);
  if (!S_ISREG(st.st_mode)) return {pc::FileError::NotRegular, pc::FileStep::Open};
  if (const int err = ClearNonBlocking(fd.Get())) return Failure(err, pc::FileStep::Open);
  // A file being rewritten in place is read once the save is done.
  if (!LockFile(fd.Get(), LockKind::Shared, std::chrono::steady_clock::now() + lock_wait_, *lock_calls_)) {
    return {pc::FileError::Locked, pc::FileStep::Open};
  }
  file = std::make_unique<PosixInputFile>(fd.Release());
  return {};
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
  for (int tries = 0; tries < 16; ++tries) {
    temporary = TemporaryName(name);
    const int err = LinkUnnamed(fd, dir, temporary);
    if (err != EEXIST) return err;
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

int PosixFileSystem::SetAttribute(int fd, const std::string& name, const std::string* value) {
  const int rc = value ? ::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0)
                       : ::fremovexattr(fd, name.c_str());
  return rc == 0 ? 0 : errno;
}

int PosixFileSystem::CreateBackup(int folder, int& fd) {
  fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return 0;
  const int err = errno;
  if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL && err != ENOENT) return err;
  if (KeepsEveryName(folder)) return EPERM;  // a name made there would stay
  // Named for a moment only: it is removed before anything is written to it.
  for (int tries = 0; tries < 16; ++tries) {
    const std::string name = TemporaryName("vcraft-backup");
    fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (::unlinkat(folder, name.c_str(), 0) == 0) return 0;
      const int gone = errno;
      ::close(fd);
      fd = -1;
      return gone;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

bool PosixFileSystem::OnPseudoFileSystem(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case USBDEVICE_SUPER_MAGIC:
    case 0x62656570:  // configfs
    case 0x65735543:  // fusectl
      return true;
    default:
      return false;
  }
}

pc::FileStatus PosixFileSystem::Replace(const std::string& name, std::string_view contents) {
  bool existed = true;
  pc::FileStatus status;
  try {
    status = Save(name, contents, existed);
  } catch (const std::bad_alloc&) {
    // Nothing allocates once the old file is being written.
    status = Failure(ENOMEM, pc::FileStep::None);
  }
  if (!status && !existed && status.old == pc::OldContents::Unchanged) status.old = pc::OldContents::None;
  return status;
}

pc::FileStatus PosixFileSystem::Save(const std::string& name, std::string_view contents, bool& existed) {
  auto foreign = [](const std::string& link, const std::string& owner) {
    pc::FileStatus status{pc::FileError::ForeignLink, pc::FileStep::Open};
    status.link = link;
    status.link_owner = owner;
    return status;
  };
  if (!foreign_link_.empty()) return foreign(foreign_link_, foreign_owner_);
  const auto deadline = std::chrono::steady_clock::now() + lock_wait_;
  for (;;) {
    WalkedPath target;
    if (const int err = WalkPath(dir_, name, shown_, false, target)) {
      if (err == kEntryChanged) return {pc::FileError::Other, pc::FileStep::Open, kEntryChangedText};
      return Failure(err, pc::FileStep::Open);
    }
    if (!target.foreign_link.empty()) return foreign(target.foreign_link, DescribeUser(target.foreign_owner));
    if (target.exists && !S_ISREG(target.st.st_mode)) return {pc::FileError::NotRegular, pc::FileStep::Open};
    if (!target.exists) {
      existed = false;
      // A link whose file has gone is not made to point at a new one.
      if (target.via_link) return Failure(ENOENT, pc::FileStep::Open);
      if (OnPseudoFileSystem(target.Folder())) return {pc::FileError::NotRegular, pc::FileStep::Open};
      bool in_place = false;
      return ReplaceByRename(target, -1, target.st, contents, in_place);
    }
    // Looked at before it is opened for writing: opening a file of the
    // kernel's own can do things.
    Descriptor path(::openat(target.Folder(), target.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (path.Get() < 0) {
      if (errno == ENOENT && std::chrono::steady_clock::now() < deadline) continue;  // replaced meanwhile
      return Failure(errno, pc::FileStep::Open);
    }
    struct stat st {};
    if (::fstat(path.Get(), &st) != 0) return Failure(errno, pc::FileStep::Open);
    if (!S_ISREG(st.st_mode) || OnPseudoFileSystem(path.Get())) return {pc::FileError::NotRegular, pc::FileStep::Open};
    // As a program on the PC could not open a read-only file for output.
    // Root may write any file, and so passes.
    if (::faccessat(target.Folder(), target.name.c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM)) {
      return {pc::FileError::ReadOnly, pc::FileStep::Open};
    }
    int raw = -1;
    const int opened = ReopenForWriting(path.Get(), target.Folder(), target.name, st, raw);
    Descriptor fd(raw);
    if (opened == EINVAL || opened == ELOOP) return {pc::FileError::NotRegular, pc::FileStep::Open};
    if (opened) return Failure(opened, pc::FileStep::Open);
    if (!LockFile(fd.Get(), LockKind::Exclusive, deadline, *lock_calls_)) {
      return {pc::FileError::Locked, pc::FileStep::Open};
    }
    // A save that held the lock meanwhile may have put a new file in its place.
    struct stat now {};
    if (::fstatat(target.Folder(), target.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(now, st)) {
      if (std::chrono::steady_clock::now() < deadline) continue;
      return {pc::FileError::Locked, pc::FileStep::Open};
    }
    if (::fstat(fd.Get(), &st) != 0) return Failure(errno, pc::FileStep::Open);
    bool in_place = st.st_nlink > 1;
    if (!in_place) {
      pc::FileStatus status = ReplaceByRename(target, fd.Get(), st, contents, in_place);
      if (!in_place) return status;
    }
    return RewriteInPlace(fd.Get(), target.Folder(), contents);
  }
}

int PosixFileSystem::CopyAttributes(int from, int to) {
  std::vector<Attribute> old, fresh;
  if (const int err = ReadAttributes(from, old)) return err;
  if (const int err = ReadAttributes(to, fresh)) return err;
  for (const Attribute& attribute : old) {
    // Already so (a security label the system gave the new file, say): not
    // set again, as setting it may need a right that is not needed here.
    const Attribute* has = FindAttribute(fresh, attribute.name);
    if (has && has->value == attribute.value) continue;
    if (const int err = SetAttribute(to, attribute.name, &attribute.value)) return err;
  }
  // An access list inherited from the folder's default, which the old file
  // did not have.
  const std::string acl = "system.posix_acl_access";
  if (FindAttribute(fresh, acl) && !FindAttribute(old, acl)) return SetAttribute(to, acl, nullptr);
  return 0;
}

pc::FileStatus PosixFileSystem::ReplaceByRename(const WalkedPath& target, int old, const struct stat& old_st,
                                            std::string_view contents, bool& in_place) {
  // Where the rename cannot keep the file what it was, the caller rewrites it
  // in place instead: a folder we may not write to, an owner we may not give,
  // an attribute we may not set, a file that is a mount point or on another
  // device.
  const bool exists = old >= 0;
  const int dir = target.Folder();
  // A folder that keeps every name takes no rename, and would keep the
  // temporary one for good.
  if (KeepsEveryName(dir)) {
    if (!exists) return CreateUnderItsName(dir, target.name, contents);
    in_place = true;
    return {};
  }
  int raw = -1;
  std::string temporary;
  if (const int err = CreateTemporary(dir, target.name, exists ? 0600 : 0666, raw, temporary)) {
    if (exists && (err == EACCES || err == EPERM)) {
      in_place = true;
      return {};
    }
    return Failure(err, pc::FileStep::Create);
  }
  Descriptor fd(raw);
  struct Leftover {
    int dir;
    std::string& name;
    bool keep = false;
    ~Leftover() {
      if (!keep && !name.empty()) ::unlinkat(dir, name.c_str(), 0);
    }
  } leftover{dir, temporary};

  std::size_t written = 0;
  if (const int err = WriteAll(fd.Get(), contents, 0, written)) return Failure(err, pc::FileStep::Write);
  if (exists) {
    struct stat mine {};
    if (::fstat(fd.Get(), &mine) != 0) return Failure(errno, pc::FileStep::Owner);
    if (mine.st_uid != old_st.st_uid || mine.st_gid != old_st.st_gid) {
      if (const int err = ChangeOwner(fd.Get(), old_st.st_uid, old_st.st_gid)) {
        if (err != EPERM) return Failure(err, pc::FileStep::Owner);
        in_place = true;
        return {};
      }
    }
    // After the owner: a change of owner clears the set-id bits. The umask
    // must not narrow the old permissions either.
    if (::fchmod(fd.Get(), old_st.st_mode & 07777) != 0) return Failure(errno, pc::FileStep::Owner);
    // After the mode, which sets the access list's mask: the old list then
    // brings back its own mask and named entries.
    if (CopyAttributes(old, fd.Get()) != 0) {
      in_place = true;
      return {};
    }
  }
  if (const int err = Flush(fd.Get())) return Failure(err, pc::FileStep::Flush);
  if (temporary.empty()) {
    if (const int err = LinkTemporary(fd.Get(), dir, target.name, temporary)) {
      if (!unnamed_files_) return Failure(err, pc::FileStep::Create);
      // No way to name an unnamed file here: start again with a named one.
      unnamed_files_ = false;
      ::close(fd.Release());
      return ReplaceByRename(target, old, old_st, contents, in_place);
    }
  }
  if (::close(fd.Release()) != 0) return Failure(errno, pc::FileStep::Write);
  if (const int err = RenameOver(dir, temporary, target.name)) {
    // EPERM: a folder of others with the sticky bit, or one that keeps its
    // names though it did not say so.
    if (exists && (err == EBUSY || err == EXDEV || err == EPERM)) {
      in_place = true;
      return {};
    }
    return Failure(err, pc::FileStep::Rename);
  }
  leftover.keep = true;
  // The file is saved; a folder that fails to sync only delays it on disk.
  pc::FileStatus saved;
  if (const int err = SyncFolder(dir)) saved.warning = std::strerror(err);
  return saved;
}

pc::FileStatus PosixFileSystem::CreateUnderItsName(int dir, const std::string& name, std::string_view contents) {
  Descriptor fd(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (fd.Get() < 0) {
    // Without unnamed files a name would be left behind if the write failed.
    return Failure(errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? EPERM : errno, pc::FileStep::Create);
  }
  std::size_t written = 0;
  if (const int err = WriteAll(fd.Get(), contents, 0, written)) return Failure(err, pc::FileStep::Write);
  if (const int err = Flush(fd.Get())) return Failure(err, pc::FileStep::Flush);
  if (const int err = LinkUnnamed(fd.Get(), dir, name)) return Failure(err, pc::FileStep::Create);
  pc::FileStatus saved;
  if (const int err = SyncFolder(dir)) saved.warning = std::strerror(err);
  return saved;
}

pc::FileStatus PosixFileSystem::RewriteInPlace(int fd, int dir, std::string_view contents) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Failure(errno, pc::FileStep::Open);
  // The old contents, to put back if the rewrite fails half-way: in memory
  // when small, else in a temporary file, so that any size can be saved.
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  std::string kept;
  Descriptor backup;
  off_t old_size = 0;
  // Reads the whole file into `kept`, or into `backup` when that is open;
  // `copy_error` is set when the backup took no more.
  int copy_error = 0;
  auto keep = [&]() -> int {
    for (old_size = 0;;) {
      const ssize_t n = ::pread(fd, buffer.get(), kChunk, old_size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return 0;
      if (backup.Get() >= 0) {
        copy_error = PutAll(backup.Get(), {buffer.get(), static_cast<std::size_t>(n)}, old_size);
        if (copy_error) return copy_error;
      } else {
        kept.append(buffer.get(), static_cast<std::size_t>(n));
      }
      old_size += n;
    }
  };
  if (static_cast<std::size_t>(st.st_size) <= in_memory_backup_) {
    if (const int err = keep()) return Failure(err, pc::FileStep::Read);
  } else {
    // Beside the file, else in $TMPDIR, else in /tmp: the next place also
    // where the one before fills up (a nearly full disk, a quota).
    std::vector<std::string> elsewhere;
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && tmpdir[0] == '/') elsewhere.emplace_back(tmpdir);
    elsewhere.emplace_back("/tmp");
    int first_error = 0;
    for (std::size_t place = 0; place <= elsewhere.size(); ++place) {
      Descriptor other;
      if (place > 0) {
        other.Reset(::open(elsewhere[place - 1].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (other.Get() < 0) continue;
      }
      int raw = -1;
      int err = CreateBackup(place == 0 ? dir : other.Get(), raw);
      if (err == 0) {
        backup.Reset(raw);
        copy_error = 0;
        err = keep();
        if (err && !copy_error) return Failure(err, pc::FileStep::Read);  // the file itself failed to read
        if (err) backup.Reset();
      }
      if (err == 0) break;
      if (first_error == 0) first_error = err;
    }
    if (backup.Get() < 0) return Failure(first_error ? first_error : ENOENT, pc::FileStep::Read);
  }

  std::size_t written = 0;
  // A write by a user without the right to set ids clears the set-id bits;
  // the owner gives them back, as they may. For anyone else they stay cleared.
  auto keep_mode = [&] {
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_mode & 07777) != (st.st_mode & 07777)) ::fchmod(fd, st.st_mode & 07777);
  };
  auto put_back = [&] {
    std::size_t done = 0;
    if (backup.Get() < 0) {
      if (WriteAll(fd, kept, 0, done) != 0) return pc::OldContents::Lost;
    } else {
      for (off_t at = 0; at < old_size;) {
        const ssize_t n = ::pread(backup.Get(), buffer.get(), kChunk, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || WriteAll(fd, {buffer.get(), static_cast<std::size_t>(n)}, at, done) != 0) {
          return pc::OldContents::Lost;
        }
        at += n;
      }
    }
    if (Truncate(fd, old_size) != 0) return pc::OldContents::Lost;
    keep_mode();
    return Flush(fd) == 0 ? pc::OldContents::Unchanged : pc::OldContents::Unflushed;
  };
  pc::FileStatus status;
  try {
    // The whole record first, then the end cut: a reader that takes no lock
    // sees the record followed by old bytes at worst, never a short file.
    if (const int err = WriteAll(fd, contents, 0, written)) {
      status = Failure(err, pc::FileStep::Write);
    } else if (const int err2 = Truncate(fd, static_cast<off_t>(contents.size()))) {
      status = Failure(err2, pc::FileStep::Write);
    } else if (keep_mode(); const int err3 = Flush(fd)) {
      status = Failure(err3, pc::FileStep::Flush);
    } else {
      return {};
    }
  } catch (...) {
    if (written > 0) put_back();
    throw;
  }
  if (written == 0) return status;  // nothing reached the file
  status.old = put_back();
  return status;
}

}  // namespace host::posix
