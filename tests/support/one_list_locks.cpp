#include "support/one_list_locks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

namespace {

using host::posix::LockKind;

// True where a flock on the file of `fd`, through any descriptor, ours too,
// keeps a lock of `kind` out. The kernel lists them in /proc/locks; asking
// through a new descriptor of the file instead would, on closing it, let go
// the process's own record locks.
bool FlockInTheWay(int fd, LockKind kind) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", ::major(st.st_dev), ::minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") != std::string::npos) continue;  // a waiter, not a holder
    std::istringstream fields(line);
    std::string number, type, advisory, access, pid, where;
    fields >> number >> type >> advisory >> access >> pid >> where;
    if (type == "FLOCK" && where == file && (kind == LockKind::Exclusive || access == "WRITE")) return true;
  }
  return false;
}

// True where a record lock of any owner but the open file of `fd` keeps
// out one of `kind`, or one of that open file's keeps out the process's:
// asked both ways on `fd` itself.
bool RecordInTheWay(int fd, LockKind kind) {
  for (int ask : {F_OFD_GETLK, F_GETLK}) {
    struct flock lock {};
    lock.l_type = kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, ask, &lock) == 0 && lock.l_type != F_UNLCK) return true;
  }
  return false;
}

int Record(int fd, LockKind kind) {
  if (FlockInTheWay(fd, kind)) return EAGAIN;
  return host::posix::kSystemLockCalls.open_file_description(fd, kind);
}

int WholeFile(int fd, LockKind kind) {
  if (RecordInTheWay(fd, kind)) return EWOULDBLOCK;
  return host::posix::kSystemLockCalls.whole_file(fd, kind);
}

}  // namespace

const host::posix::LockCalls kOneListLocks{Record, WholeFile};

}  // namespace testing_support
