#include "support/one_list_locks.h"

#include <fcntl.h>

#include <cerrno>

#include "support/one_list_rule.h"

namespace testing_support {

namespace {

using host::posix::LockKind;

int Record(int fd, LockKind kind) {
  if (one_list::FlockInTheWay(fd, kind == LockKind::Exclusive)) return EAGAIN;
  return host::posix::kSystemLockCalls.open_file_description(fd, kind);
}

int WholeFile(int fd, LockKind kind) {
  const auto get = [](int file, int ask, struct flock* lock) { return ::fcntl(file, ask, lock); };
  if (one_list::RecordInTheWay(fd, kind == LockKind::Exclusive, get)) return EWOULDBLOCK;
  return host::posix::kSystemLockCalls.whole_file(fd, kind);
}

}  // namespace

const host::posix::LockCalls kOneListLocks{Record, WholeFile};

}  // namespace testing_support
