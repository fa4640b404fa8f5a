#pragma once
// Advisory locks that order saves and reads between programs: exclusive for
// a save, shared for a read. Both kinds a Linux program may take are taken
// on the one descriptor, as they do not see each other: an open-file-
// description lock (which also meets fcntl and lockf record locks; a classic
// fcntl record lock where the system has none) and a flock (which scripts
// take with flock(1)). Where the kernel keeps both kinds in one list
// (macOS, the BSDs), the two refuse each other even on one descriptor, and
// the flock alone is taken: there it keeps out the holders of either kind.
// A kind the file system lacks is done without; a file system with neither
// is used unlocked.

#include <chrono>

#include "host/save/retry_pause.h"

namespace host::posix {

enum class LockKind { Shared, Exclusive };

// The two system calls, each returning 0 or an errno value, so that tests
// can make them fail as a file system without locks does.
struct LockCalls {
  int (*open_file_description)(int fd, LockKind kind);  // fcntl(F_OFD_SETLK or F_SETLK), not waiting
  int (*whole_file)(int fd, LockKind kind);             // flock(LOCK_NB), not waiting
};

// The system's own.
extern const LockCalls kSystemLockCalls;

// The monotonic clock, paused by nanosleep.
class SystemRetryClock : public save::RetryClock {
 public:
  save::Deadline Now() override { return std::chrono::steady_clock::now(); }
  void Pause(std::chrono::nanoseconds length) override;
};

// Takes the lock on `fd`, waiting for another holder until `deadline`.
// False only when another program held the file for the whole wait; what
// was taken meanwhile is let go again.
bool LockFile(int fd, LockKind kind, save::Deadline deadline, const LockCalls& calls, save::RetryClock& clock);
bool LockFile(int fd, LockKind kind, save::Deadline deadline, const LockCalls& calls = kSystemLockCalls);

// Lets others in while `fd` stays open.
void UnlockFile(int fd);

}  // namespace host::posix
