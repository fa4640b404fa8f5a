#pragma once
// Locks that order saves and reads between programs, as on Unix: a save
// holds the whole file with an exclusive LockFileEx lock, a read with a
// shared one. Another program's lock, or its handle that shares nothing, is
// waited out up to a deadline. A file system without locks is used
// unlocked.

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

namespace host::win32 {

enum class LockKind { Shared, Exclusive };

using Deadline = std::chrono::steady_clock::time_point;

// What a wait for another program reads the time by and pauses on; tests
// give one of their own.
class WaitClock {
 public:
  virtual ~WaitClock() = default;
  virtual Deadline Now() = 0;
  virtual void Pause(DWORD milliseconds) = 0;
};

// The steady clock and Sleep.
WaitClock& SystemWaitClock();

// Tries `attempt` until it succeeds, or fails at `deadline` after one try
// at it. A lock cannot be waited for with a time limit, so the wait is a
// series of tries, quick at first (a save takes milliseconds) and never far
// apart, so that a file let go is taken at once.
bool TryUntil(Deadline deadline, const std::function<bool()>& attempt, WaitClock& clock = SystemWaitClock());

// CreateFileW of an existing file, sharing everything, waiting out a
// sharing violation until `deadline`. 0 or a Win32 error code;
// ERROR_SHARING_VIOLATION when another program held it for the whole wait.
DWORD OpenWaiting(const std::wstring& path, DWORD access, DWORD flags, Deadline deadline, HANDLE& file);

// Takes the lock on the whole of `file`, waiting for another holder until
// `deadline`. False only when another handle held it for the whole wait.
bool LockFile(HANDLE file, LockKind kind, Deadline deadline);

// Lets others in while `file` stays open.
void UnlockFile(HANDLE file);

}  // namespace host::win32
