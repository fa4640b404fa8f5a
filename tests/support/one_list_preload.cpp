// Put before the C library (LD_PRELOAD), the one-list rule under a whole
// program: its flock and fcntl record locks refuse each other as on macOS
// and the BSDs, so that the real binary is tested on such a kernel.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstdarg>

#include "support/one_list_rule.h"

namespace {

using FcntlCall = int (*)(int, int, ...);
using FlockCall = int (*)(int, int);

FcntlCall RealFcntl() { return reinterpret_cast<FcntlCall>(::dlsym(RTLD_NEXT, "fcntl")); }
FlockCall RealFlock() { return reinterpret_cast<FlockCall>(::dlsym(RTLD_NEXT, "flock")); }

bool SetsALock(int command, const struct flock* lock) {
  const bool sets = command == F_SETLK || command == F_SETLKW || command == F_OFD_SETLK || command == F_OFD_SETLKW;
  return sets && lock != nullptr && (lock->l_type == F_RDLCK || lock->l_type == F_WRLCK);
}

}  // namespace

extern "C" int fcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  const auto lock = static_cast<const struct flock*>(argument);
  if (SetsALock(command, lock) && testing_support::one_list::FlockInTheWay(fd, lock->l_type == F_WRLCK)) {
    errno = EAGAIN;
    return -1;
  }
  return RealFcntl()(fd, command, argument);
}

extern "C" int flock(int fd, int operation) {
  if ((operation & (LOCK_EX | LOCK_SH)) != 0) {
    const auto get = [](int file, int ask, struct flock* lock) { return RealFcntl()(file, ask, lock); };
    if (testing_support::one_list::RecordInTheWay(fd, (operation & LOCK_EX) != 0, get)) {
      errno = EWOULDBLOCK;
      return -1;
    }
  }
  return RealFlock()(fd, operation);
}
