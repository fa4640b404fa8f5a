#pragma once
// The rule of a kernel that keeps flocks and fcntl record locks in one list
// per file (macOS, the BSDs), asked of Linux's two lists: whether a lock of
// the other kind stands in the way, whoever holds it, ours too. Shared by
// the lock calls of the tests (one_list_locks.h) and by the library that
// puts the rule under the program itself (one_list_preload.cpp).

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace testing_support::one_list {

// True where a flock on the file of `fd`, through any descriptor, ours too,
// keeps out a lock (exclusive or shared). The kernel lists them in
// /proc/locks; asking through a new descriptor of the file instead would,
// on closing it, let go the process's own record locks.
inline bool FlockInTheWay(int fd, bool exclusive) {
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
    if (type == "FLOCK" && where == file && (exclusive || access == "WRITE")) return true;
  }
  return false;
}

// True where a record lock of any owner but the open file of `fd` keeps out
// one (exclusive or shared), or one of that open file's keeps out the
// process's: asked both ways on `fd` itself, through `get` (fcntl).
template <typename Fcntl>
bool RecordInTheWay(int fd, bool exclusive, Fcntl get) {
  for (int ask : {F_OFD_GETLK, F_GETLK}) {
    struct flock lock {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (get(fd, ask, &lock) == 0 && lock.l_type != F_UNLCK) return true;
  }
  return false;
}

}  // namespace testing_support::one_list
