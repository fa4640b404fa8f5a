#include "host/posix/posix_file_system.h"

#include "host/posix/posix_features.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "host/posix/descriptor.h"
#include "host/posix/entry_lookup.h"
#include "host/posix/file_error.h"
#include "host/posix/file_lock.h"
#include "host/posix/in_place_rewrite.h"
#include "host/posix/input_file.h"
#include "host/posix/path_walk.h"
#include "host/posix/process.h"
#include "host/posix/rename_save.h"
#include "pc/save_policy.h"

namespace host::posix {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens the file that `path` (an O_PATH descriptor, or -1 where the system
// has none) stands for, for reading and writing. Through /proc the very file
// is reopened; without it, by name, checked to be the same file.
int ReopenForWriting(int path, int dir, const std::string& name, const struct stat& st, int& fd) {
  fd = -1;
#if VCRAFT_HAVE_O_PATH
  fd = ::open(("/proc/self/fd/" + std::to_string(path)).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
#else
  (void)path;
  errno = ENOENT;
#endif
  if (fd < 0 && errno == ENOENT) {
    fd = ::openat(dir, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  if (fd < 0) return errno;
  struct stat now {};
  if (::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || !SameFile(now, st)) return EINVAL;
  return ClearNonBlocking(fd);
}

// Looks at the entry `name` of `dir` without opening it for anything else:
// through a descriptor that only looks (`path`), else by name. ENOENT where
// it is gone meanwhile.
int LookAt(int dir, const std::string& name, Descriptor& path, struct stat& st) {
#if VCRAFT_HAVE_O_PATH
  path.Reset(::openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (path.Get() < 0 || ::fstat(path.Get(), &st) != 0) return errno;
#else
  path.Reset();
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
#endif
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

pc::FileStatus PosixFileSystem::Find(std::string_view name, std::optional<std::string>& found) {
  const auto look = [this](int dir, const std::string& entry, struct stat& st, bool follow) {
    return LookUp(dir, entry, st, follow);
  };
  if (const int err = FindEntry(dir_, name, found, look)) return Failure(err, pc::FileStep::Open);
  return {};
}

pc::FileStatus PosixFileSystem::Open(const std::string& name, std::unique_ptr<pc::InputFile>& file) {
  return OpenInput(*this, dir_, name, std::chrono::steady_clock::now() + lock_wait_, *lock_calls_, file);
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
    existed = true;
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
      RenameSave by_rename(*this, target.Folder(), target.name, -1, target.st, *lock_calls_, deadline);
      InPlaceRewrite in_place(*this, -1, target.Folder(), in_memory_backup_);
      pc::FileStatus saved = pc::SaveFile(by_rename, in_place, {false, 0}, contents);
      if (!saved && by_rename.NameTakenMeanwhile() && std::chrono::steady_clock::now() < deadline) continue;
      return saved;
    }
    // Looked at before it is opened for writing: opening a file of the
    // kernel's own can do things.
    // Without a descriptor that only looks, the folder's file system is
    // looked at, and the file's own once it is open, before anything is written.
    Descriptor path;
    struct stat st {};
    if (const int err = LookAt(target.Folder(), target.name, path, st)) {
      if (err == ENOENT && std::chrono::steady_clock::now() < deadline) continue;  // replaced meanwhile
      return Failure(err, pc::FileStep::Open);
    }
    if (!S_ISREG(st.st_mode) || OnPseudoFileSystem(path.Get() >= 0 ? path.Get() : target.Folder())) {
      return {pc::FileError::NotRegular, pc::FileStep::Open};
    }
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
    if (path.Get() < 0 && OnPseudoFileSystem(fd.Get())) return {pc::FileError::NotRegular, pc::FileStep::Open};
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
    RenameSave by_rename(*this, target.Folder(), target.name, fd.Get(), st, *lock_calls_, deadline);
    InPlaceRewrite in_place(*this, fd.Get(), target.Folder(), in_memory_backup_);
    return pc::SaveFile(by_rename, in_place, {true, static_cast<std::uint64_t>(st.st_nlink)}, contents);
  }
}

}  // namespace host::posix
