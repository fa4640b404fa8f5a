#include "host/win32/file_lock.h"

#include <chrono>

#include "host/save/retry_pause.h"
#include "host/win32/file_handle.h"

namespace host::win32 {

namespace {

class SteadyClock : public WaitClock {
 public:
  Deadline Now() override { return std::chrono::steady_clock::now(); }
  void Pause(DWORD milliseconds) override { Sleep(milliseconds); }
};

// The pauses of the rule both hosts wait by, on a clock that sleeps in
// whole milliseconds: each rounded up to one.
class InWholeMilliseconds : public save::RetryClock {
 public:
  explicit InWholeMilliseconds(WaitClock& clock) : clock_(clock) {}
  save::Deadline Now() override { return clock_.Now(); }
  void Pause(std::chrono::nanoseconds length) override {
    clock_.Pause(static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(length).count()));
  }

 private:
  WaitClock& clock_;
};

}  // namespace

WaitClock& SystemWaitClock() {
  static SteadyClock clock;  // no state of its own
  return clock;
}

bool TryUntil(Deadline deadline, const std::function<bool()>& attempt, WaitClock& clock) {
  InWholeMilliseconds paced(clock);
  return save::RetryUntil(paced, deadline, attempt);
}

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
