#include "host/posix/file_lock.h"

#include "host/posix/posix_features.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>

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

void UnlockRecord(int fd) {
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  ::fcntl(fd, kSetRecordLock, &lock);
}

}  // namespace

const LockCalls kSystemLockCalls{SetRecord, SetFlock};

void SystemRetryClock::Pause(std::chrono::nanoseconds length) {
  timespec step{static_cast<time_t>(length.count() / 1'000'000'000), static_cast<long>(length.count() % 1'000'000'000)};
  ::nanosleep(&step, nullptr);
}

bool LockFile(int fd, LockKind kind, save::Deadline deadline, const LockCalls& calls, save::RetryClock& clock) {
  // The record lock is done once held or known to be missing here.
  bool record_done = false, record_held = false;
  const bool locked = save::RetryUntil(clock, deadline, [&] {
    // The record lock first: two copies of the program then queue on it,
    // and neither holds a flock that the other waits for.
    if (!record_done) {
      const Try record = Attempt(calls.open_file_description, fd, kind);
      if (record == Try::Busy) return false;
      record_done = true;
      record_held = record == Try::Held;
    }
    if (Attempt(calls.whole_file, fd, kind) != Try::Busy) return true;
    if (!record_held) return false;
    // Refused while our own record lock is held: on a kernel with one list
    // of locks, by that very lock. Asked for alone, the flock is granted there.
    UnlockRecord(fd);
    record_done = record_held = false;
    if (Attempt(calls.whole_file, fd, kind) != Try::Held) return false;
    // Granted: the record lock is asked for once more beside it. One list
    // refuses it (the flock holds both kinds off); two lists grant it, as
    // another's flock was let go just then.
    Attempt(calls.open_file_description, fd, kind);
    return true;
  });
  if (!locked) UnlockFile(fd);
  return locked;
}

bool LockFile(int fd, LockKind kind, save::Deadline deadline, const LockCalls& calls) {
  SystemRetryClock clock;
  return LockFile(fd, kind, deadline, calls, clock);
}

void UnlockFile(int fd) {
  UnlockRecord(fd);
  ::flock(fd, LOCK_UN);
}

}  // namespace host::posix
