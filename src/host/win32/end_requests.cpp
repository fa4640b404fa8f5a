#include "host/win32/end_requests.h"

#include <stdexcept>

namespace host::win32 {

namespace {

// The handler runs on a thread of its own: these are all it touches.
volatile LONG g_signal = 0;
HANDLE volatile g_wakeup = nullptr;

void HoldUntilExit() {
  // The main thread ends the process, normally within a few milliseconds;
  // Windows ends it anyway after its own time-out.
  Sleep(INFINITE);
}

}  // namespace

void (*EndRequests::hold)() = HoldUntilExit;

EndRequests::EndRequests() : wakeup_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (wakeup_ == nullptr) throw std::runtime_error("cannot create an event");
  if (g_wakeup != nullptr) {
    CloseHandle(wakeup_);
    throw std::logic_error("one set of end requests at a time");
  }
  InterlockedExchange(&g_signal, 0);
  g_wakeup = wakeup_;
  SetConsoleCtrlHandler(Handle, TRUE);
}

EndRequests::~EndRequests() {
  SetConsoleCtrlHandler(Handle, FALSE);
  g_wakeup = nullptr;
  CloseHandle(wakeup_);
}

int EndRequests::Signal() const { return static_cast<int>(InterlockedCompareExchange(&g_signal, 0, 0)); }

BOOL WINAPI EndRequests::Handle(DWORD type) {
  LONG signal = 0;
  switch (type) {
    case CTRL_C_EVENT:
      signal = kInterruptSignal;
      break;
    case CTRL_BREAK_EVENT:
      signal = kBreakSignal;
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      signal = kTerminateSignal;
      break;
    default:
      return FALSE;
  }
  InterlockedCompareExchange(&g_signal, signal, 0);
  if (HANDLE wakeup = g_wakeup) SetEvent(wakeup);
  if (signal == kTerminateSignal) hold();
  return TRUE;
}

}  // namespace host::win32
