#include "host/posix/posix_file_system.h"

#include "host/posix/posix_features.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/posix/descriptor.h"
#include "host/posix/entry_lookup.h"
#include "host/posix/file_error.h"
#include "host/posix/file_lock.h"
#include "host/posix/in_place_rewrite.h"
#include "host/posix/input_file.h"
#include "host/posix/path_walk.h"
#include "host/posix/process.h"
#include "host/posix/pseudo_file_system.h"
#include "host/posix/rename_save.h"
#include "host/save/save_policy.h"

namespace host::posix {

namespace {

// True while the entry `name` of `dir` is still the file `st`.
bool StillThere(int dir, const std::string& name, const struct stat& st) {
  struct stat now {};
  return ::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, st);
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

// What a save is refused for a file system of the kernel's own, or one
// that could not be told from those; nothing for an ordinary one.
std::optional<pc::FileStatus> RefusalFor(FileSystemKind kind, int error) {
  switch (kind) {
    case FileSystemKind::Pseudo:
      return pc::FileStatus{pc::FileError::NotRegular, pc::FileStep::Open};
    case FileSystemKind::Unknown:
      return pc::FileStatus{pc::FileError::Other, pc::FileStep::Open,
                            "its file system could not be checked (" + std::string(std::strerror(error)) + ")"};
    case FileSystemKind::Ordinary:
      break;
  }
  return std::nullopt;
}

}  // namespace

FileSystemKind PosixFileSystem::KindOf(int fd, int& error) {
  bool pseudo = false;
  error = CheckFileSystem(fd, pseudo);
  if (error) return FileSystemKind::Unknown;
  return pseudo ? FileSystemKind::Pseudo : FileSystemKind::Ordinary;
}

FileSystemKind PosixFileSystem::FolderKindOf(int folder, int& error) {
  const FileSystemKind kind = KindOf(folder, error);
  if (kind != FileSystemKind::Unknown) return kind;
  Descriptor readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (readable.Get() < 0) return kind;  // the first check's error says why
  return KindOf(readable.Get(), error);
}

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
  return OpenInput(*this, dir_, name, lock_clock_->Now() + lock_wait_, *lock_calls_, *lock_clock_, file);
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
  const auto deadline = lock_clock_->Now() + lock_wait_;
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
      int error = 0;
      if (auto refused = RefusalFor(FolderKindOf(target.Folder(), error), error)) return *refused;
      RenameSave by_rename(*this, target.Folder(), target.name, -1, target.st, *lock_calls_, deadline, *lock_clock_);
      InPlaceRewrite in_place(*this, -1, target.Folder(), in_memory_backup_);
      pc::FileStatus saved = save::SaveFile(by_rename, in_place, {false, 0}, contents);
      if (!saved && by_rename.NameTakenMeanwhile() && lock_clock_->Now() < deadline) continue;
      return saved;
    }
    // Looked at before it is opened for writing: opening a file of the
    // kernel's own can do things. Without a descriptor that only looks, or
    // where that one cannot be asked, the folder's file system is looked at,
    // and the file's own once it is open, before anything is written.
    Descriptor path;
    struct stat st {};
    if (const int err = LookAt(target.Folder(), target.name, path, st)) {
      // Gone between the walk and this look: a window of two calls that no
      // test can hold open. The same retry as the two below.
      if (err == ENOENT && lock_clock_->Now() < deadline) continue;  // replaced meanwhile
      return Failure(err, pc::FileStep::Open);
    }
    int error = 0;
    FileSystemKind kind = path.Get() >= 0 ? KindOf(path.Get(), error) : FileSystemKind::Unknown;
    const bool ask_open_file = kind == FileSystemKind::Unknown;
    if (ask_open_file) kind = FolderKindOf(target.Folder(), error);
    if (!S_ISREG(st.st_mode) || kind == FileSystemKind::Pseudo) return {pc::FileError::NotRegular, pc::FileStep::Open};
    // As a program on the PC could not open a read-only file for output.
    // Root may write any file, and so passes.
    if (::faccessat(target.Folder(), target.name.c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM)) {
      return {pc::FileError::ReadOnly, pc::FileStep::Open};
    }
    int raw = -1;
    const int opened = ReopenForWriting(path.Get(), target.Folder(), target.name, st, raw);
    Descriptor fd(raw);
    // Opened by name (no /proc): the name may hold another file by now, or
    // none, as after another program's save.
    if (opened && !StillThere(target.Folder(), target.name, st)) {
      if (lock_clock_->Now() < deadline) continue;
      return {pc::FileError::Locked, pc::FileStep::Open};
    }
    if (opened == EINVAL || MetALink(opened)) return {pc::FileError::NotRegular, pc::FileStep::Open};
    if (opened) return Failure(opened, pc::FileStep::Open);
    if (ask_open_file) {
      if (auto refused = RefusalFor(KindOf(fd.Get(), error), error)) return *refused;
    }
    if (!LockFile(fd.Get(), LockKind::Exclusive, deadline, *lock_calls_, *lock_clock_)) {
      return {pc::FileError::Locked, pc::FileStep::Open};
    }
    // A save that held the lock meanwhile may have put a new file in its place.
    struct stat now {};
    if (::fstatat(target.Folder(), target.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(now, st)) {
      if (lock_clock_->Now() < deadline) continue;
      return {pc::FileError::Locked, pc::FileStep::Open};
    }
    if (::fstat(fd.Get(), &st) != 0) return Failure(errno, pc::FileStep::Open);
    RenameSave by_rename(*this, target.Folder(), target.name, fd.Get(), st, *lock_calls_, deadline, *lock_clock_);
    InPlaceRewrite in_place(*this, fd.Get(), target.Folder(), in_memory_backup_);
    return save::SaveFile(by_rename, in_place, {true, static_cast<std::uint64_t>(st.st_nlink)}, contents);
  }
}

}  // namespace host::posix
