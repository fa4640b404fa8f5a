#include "host/posix/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

namespace host {

namespace {

enum class Try { Held, Busy, Unsupported };

Try TryOfd(int fd, LockKind kind) {
  struct flock lock {};
  lock.l_type = kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return Try::Held;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EACCES ? Try::Busy : Try::Unsupported;
  }
}

Try TryFlock(int fd, LockKind kind) {
  for (;;) {
    if (::flock(fd, (kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return Try::Held;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? Try::Busy : Try::Unsupported;
  }
}

}  // namespace

bool LockFile(int fd, LockKind kind, std::chrono::steady_clock::time_point deadline, bool flock_only) {
  using namespace std::chrono;
  bool ofd = !flock_only;
  // A blocking lock cannot be given a time limit without a signal, so the
  // wait is a series of tries, quick at first: a save takes milliseconds.
  auto pause = microseconds(500);
  for (;;) {
    Try result = Try::Unsupported;
    if (ofd) {
      result = TryOfd(fd, kind);
      if (result == Try::Unsupported) ofd = false;  // an older kernel, or a file system without them
    }
    if (!ofd) result = TryFlock(fd, kind);
    if (result == Try::Held || result == Try::Unsupported) return true;
    const auto now = steady_clock::now();
    if (now >= deadline) return false;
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
  ::fcntl(fd, F_OFD_SETLK, &lock);
  ::flock(fd, LOCK_UN);
}

}  // namespace host
