#pragma once
// Advisory locks that order saves and reads between programs: exclusive for
// a save, shared for a read. An open-file-description lock where the system
// has one, else flock; a file system with neither is used unlocked.

#include <chrono>

namespace host {

enum class LockKind { Shared, Exclusive };

// Takes the lock on `fd`, waiting for another holder until `deadline`.
// False only when another program held the file for the whole wait.
// `flock_only` skips the open-file-description lock.
bool LockFile(int fd, LockKind kind, std::chrono::steady_clock::time_point deadline, bool flock_only = false);

// Lets others in while `fd` stays open.
void UnlockFile(int fd);

}  // namespace host
