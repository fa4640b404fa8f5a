#include "host/win32/file_lock.h"

#include <chrono>

#include "host/win32/file_handle.h"
#include "pc/retry_pause.h"

namespace host::win32 {

namespace {

// The monotonic clock, paused by Sleep in whole milliseconds, rounded up.
class SystemRetryClock : public pc::RetryClock {
 public:
  pc::Deadline Now() override { return std::chrono::steady_clock::now(); }
  void Pause(std::chrono::nanoseconds length) override {
    Sleep(static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(length).count()));
  }
};

template <typename Try>
bool TryUntil(Deadline deadline, Try attempt) {
  SystemRetryClock clock;
  return pc::RetryUntil(clock, deadline, attempt);
}

}  // namespace

DWORD OpenWaiting(const std::wstring& path, DWORD access, DWORD flags, Deadline deadline, HANDLE& file) {
  DWORD error = 0;
  TryUntil(deadline, [&] {
    file = CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    return error != ERROR_SHARING_VIOLATION;
  });
  return error;
}

bool LockFile(HANDLE file, LockKind kind, Deadline deadline) {
  const DWORD how = LOCKFILE_FAIL_IMMEDIATELY | (kind == LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  return TryUntil(deadline, [&] {
    OVERLAPPED whole{};
    if (LockFileEx(file, how, 0, MAXDWORD, MAXDWORD, &whole) != 0) return true;
    // Anything but another's lock: not on this file system.
    const DWORD error = GetLastError();
    return error != ERROR_LOCK_VIOLATION;
  });
}

void UnlockFile(HANDLE file) {
  OVERLAPPED whole{};
  UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
}

}  // namespace host::win32
