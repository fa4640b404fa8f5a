#pragma once
// Locks that order saves and reads between programs, as on Unix: a save
// holds the whole file with an exclusive LockFileEx lock, a read with a
// shared one. Another program's lock, or its handle that shares nothing, is
// waited out up to a deadline. A file system without locks is used
// unlocked.

#include <windows.h>

#include <chrono>
#include <string>

namespace host::win32 {

enum class LockKind { Shared, Exclusive };

using Deadline = std::chrono::steady_clock::time_point;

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
