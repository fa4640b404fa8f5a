#include "host/posix/disk_calls.h"

#include "host/posix/posix_features.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if VCRAFT_HAVE_GETRANDOM || VCRAFT_HAVE_SYS_RANDOM_H
#include <sys/random.h>
#endif
#if VCRAFT_HAVE_ARC4RANDOM_BUF
#include <stdlib.h>
#endif
#if VCRAFT_HAVE_LINUX_XATTR
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "host/posix/descriptor.h"
#include "host/posix/entry_lookup.h"
#include "host/posix/leftover_name.h"
#include "host/posix/pseudo_file_system.h"

namespace host::posix {

bool KeepsEveryName(int dir) {
#if VCRAFT_HAVE_STATX_ATTRIBUTES
  struct statx sx {};
  if (::statx(dir, "", AT_EMPTY_PATH, 0, &sx) != 0) return false;
  return (sx.stx_attributes & sx.stx_attributes_mask & (STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE)) != 0;
#elif VCRAFT_HAVE_ST_FLAGS
  // chflags uappnd, sappnd, uchg, schg.
  struct stat st {};
  if (::fstat(dir, &st) != 0) return false;
  return (st.st_flags & (UF_APPEND | UF_IMMUTABLE | SF_APPEND | SF_IMMUTABLE)) != 0;
#else
  (void)dir;
  return false;
#endif
}

#if VCRAFT_HAVE_O_TMPFILE
int LinkUnnamed(int fd, int dir, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno == ENOENT && ::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return errno;
}
#else
int LinkUnnamed(int, int, const std::string&) { return EOPNOTSUPP; }
#endif

namespace {

// Fills `bytes` from the system's random source; false where none answers.
bool FillRandom(unsigned char* bytes, std::size_t size) {
#if VCRAFT_HAVE_GETRANDOM
  return ::getrandom(bytes, size, GRND_NONBLOCK) == static_cast<ssize_t>(size);
#elif VCRAFT_HAVE_ARC4RANDOM_BUF
  ::arc4random_buf(bytes, size);
  return true;
#else
#if VCRAFT_HAVE_GETENTROPY
  if (::getentropy(bytes, size) == 0) return true;
#endif
  Descriptor random(::open("/dev/urandom", O_RDONLY | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (random.Get() < 0 || ::fstat(random.Get(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  for (std::size_t got = 0; got < size;) {
    const ssize_t n = ::read(random.Get(), bytes + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
#endif
}

// Puts what `fd` holds on the disk itself: on macOS, fsync leaves it in the
// drive's cache and F_FULLFSYNC empties that too; fsync where the file
// system refuses F_FULLFSYNC.
int SyncToDisk(int fd) {
#ifdef F_FULLFSYNC
  if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
  return ::fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

int ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  return 0;
}

int DiskCalls::OpenForReading(int dir, const std::string& name, int& fd) {
  // Non-blocking, so that a FIFO or a device cannot hold the open.
  fd = ::openat(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  return fd < 0 ? errno : 0;
}

int DiskCalls::ReopenForWriting(int path, int dir, const std::string& name, const struct stat& st, int& fd) {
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

int DiskCalls::LookUp(int dir, const std::string& name, struct stat& st, bool follow) {
  return StatEntry(dir, name, st, follow);
}

std::string DiskCalls::TemporaryName(const std::string& name) {
  unsigned char random[6] = {};
  if (!FillRandom(random, sizeof random)) {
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

int DiskCalls::CreateTemporary(int dir, const std::string& name, mode_t mode, int& fd, std::string& temporary) {
  // Unnamed: nothing of it can be left behind, whatever ends the process.
#if VCRAFT_HAVE_O_TMPFILE
  if (unnamed_files_) {
    fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
      temporary.clear();
      return 0;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return errno;
  }
#endif
  for (int tries = 0; tries < 16; ++tries) {
    temporary = TemporaryName(name);
    const leftover::Hold hold;
    fd = ::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      leftover::Note(dir, temporary, fd);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int DiskCalls::CreateUnderName(int dir, const std::string& name, mode_t mode, int& fd, bool& unnamed) {
#if VCRAFT_HAVE_O_TMPFILE
  if (unnamed_files_) {
    fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
      unnamed = true;
      return 0;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return errno;
  }
#endif
  unnamed = false;
  const leftover::Hold hold;
  fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  leftover::Note(dir, name, fd);
  return 0;
}

int DiskCalls::LinkTemporary(int fd, int dir, const std::string& name, std::string& temporary) {
  for (int tries = 0; tries < 16; ++tries) {
    temporary = TemporaryName(name);
    const leftover::Hold hold;
    const int err = LinkUnnamed(fd, dir, temporary);
    if (err == 0) leftover::Note(dir, temporary, fd);
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

int DiskCalls::WriteAll(int fd, std::string_view data, off_t offset, std::size_t& written) {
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

int DiskCalls::Flush(int fd) { return SyncToDisk(fd); }

int DiskCalls::ChangeOwner(int fd, uid_t owner, gid_t group) {
  return ::fchown(fd, owner, group) == 0 ? 0 : errno;
}

int DiskCalls::RenameOver(int dir, const std::string& from, const std::string& to) {
  return ::renameat(dir, from.c_str(), dir, to.c_str()) == 0 ? 0 : errno;
}

int DiskCalls::Truncate(int fd, off_t length) { return ::ftruncate(fd, length) == 0 ? 0 : errno; }

int DiskCalls::SyncFolder(int dir) {
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened or synced (no right to read it, a file
  // system without folder sync) leaves the rename as the system keeps it.
  if (fd < 0) return errno == EACCES ? 0 : errno;
  const int rc = SyncToDisk(fd);
  ::close(fd);
  return rc == EINVAL || rc == EROFS ? 0 : rc;
}

int DiskCalls::SetAttribute(int fd, const std::string& name, const std::string* value) {
#if VCRAFT_HAVE_LINUX_XATTR
  const int rc = value ? ::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0)
                       : ::fremovexattr(fd, name.c_str());
  return rc == 0 ? 0 : errno;
#else
  (void)fd, (void)name, (void)value;
  return ENOTSUP;
#endif
}

int DiskCalls::CreateBackup(int folder, int& fd) {
#if VCRAFT_HAVE_O_TMPFILE
  fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return 0;
  const int err = errno;
  if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL && err != ENOENT) return err;
#endif
  if (KeepsEveryName(folder)) return EPERM;  // a name made there would stay
  // Named for a moment only: it is removed before anything is written to it.
  for (int tries = 0; tries < 16; ++tries) {
    const std::string name = TemporaryName("vcraft-backup");
    // No signal that ends the process comes between the name and its removal.
    const leftover::Hold hold;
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

int DiskCalls::CheckFileSystem(int fd, bool& pseudo) { return CheckPseudoFileSystem(fd, pseudo); }

}  // namespace host::posix
