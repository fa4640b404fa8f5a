#include "host/posix/file_lock.h"

#include "host/posix/posix_features.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

namespace host::posix {

namespace {

// The lock of the open file where the system has them; else the classic
// record lock, which is the process's: nothing else here opens the file
// while it is held, as closing any descriptor of it would let it go.
#if VCRAFT_HAVE_OFD_LOCKS
constexpr int kSetRecordLock = F_OFD_SETLK;
#else
constexpr int kSetRecordLock = F_SETLK;
#endif

int SetRecord(int fd, LockKind kind) {
  struct flock lock {};
  lock.l_type = kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, kSetRecordLock, &lock) == 0 ? 0 : errno;
}

int SetFlock(int fd, LockKind kind) {
  return ::flock(fd, (kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0 ? 0 : errno;
}

enum class Try { Held, Busy, Unsupported };

Try Attempt(int (*call)(int, LockKind), int fd, LockKind kind) {
  for (;;) {
    const int err = call(fd, kind);
    if (err == 0) return Try::Held;
    if (err == EINTR) continue;
    // EAGAIN, EACCES: an fcntl lock of another's; EWOULDBLOCK: a flock.
    // Anything else (ENOLCK, EINVAL, ENOSYS...): not on this file system.
    return err == EAGAIN || err == EACCES || err == EWOULDBLOCK ? Try::Busy : Try::Unsupported;
  }
}

}  // namespace

const LockCalls kSystemLockCalls{SetRecord, SetFlock};

bool LockFile(int fd, LockKind kind, std::chrono::steady_clock::time_point deadline, const LockCalls& calls) {
  using namespace std::chrono;
  // Each kind is done once it is held or known to be missing here.
  bool ofd_done = false, flock_done = false;
  // A blocking lock cannot be given a time limit without a signal, so the
  // wait is a series of tries, quick at first: a save takes milliseconds.
  auto pause = microseconds(500);
  for (;;) {
    // The record lock first: two copies of the program then queue on it,
    // and neither holds a flock that the other waits for.
    if (!ofd_done) ofd_done = Attempt(calls.open_file_description, fd, kind) != Try::Busy;
    if (ofd_done && !flock_done) flock_done = Attempt(calls.whole_file, fd, kind) != Try::Busy;
    if (ofd_done && flock_done) return true;
    const auto now = steady_clock::now();
    if (now >= deadline) {
      UnlockFile(fd);
      return false;
    }
    const auto wait = std::min<nanoseconds>(pause, deadline - now);
    timespec step{static_cast<time_t>(wait.count() / 1'000'000'000), static_cast<long>(wait.count() % 1'000'000'000)};
    ::nanosleep(&step, nullptr);
    pause = std::min<microseconds>(pause * 2, milliseconds(25));
  }
}

void UnlockFile(int fd) {
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  ::fcntl(fd, kSetRecordLock, &lock);
  ::flock(fd, LOCK_UN);
}

}  // namespace host::posix
