#include "host/win32/end_requests.h"

#include <stdexcept>

namespace host::win32 {

namespace {

// The handler runs on a thread of its own: these are all it touches.
volatile LONG g_reason = 0;  // a pc::EndReason
HANDLE volatile g_wakeup = nullptr;

void HoldUntilExit() {
  // The main thread ends the process, normally within a few milliseconds;
  // Windows ends it anyway after its own time-out.
  Sleep(INFINITE);
}

LONG Of(pc::EndReason reason) { return static_cast<LONG>(reason); }

bool g_live = false;

}  // namespace

void (*EndRequests::hold)() = HoldUntilExit;

EndRequests::EndRequests() {
  if (g_live) throw std::logic_error("one set of end requests at a time");
  g_live = true;
  InterlockedExchange(&g_reason, Of(pc::EndReason::None));
}

EndRequests::~EndRequests() {
  if (taken_) SetConsoleCtrlHandler(Handle, FALSE);
  g_wakeup = nullptr;
  if (wakeup_ != nullptr) CloseHandle(wakeup_);
  g_live = false;
}

void EndRequests::Take() {
  if (wakeup_ == nullptr) {
    wakeup_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (wakeup_ == nullptr) throw std::runtime_error("cannot create an event");
    g_wakeup = wakeup_;
  }
  if (!taken_) taken_ = SetConsoleCtrlHandler(Handle, TRUE) != 0;
}

void EndRequests::Release() {
  if (!taken_ || Reason() != pc::EndReason::None) return;
  SetConsoleCtrlHandler(Handle, FALSE);
  taken_ = false;
}

pc::EndReason EndRequests::Reason() const {
  return static_cast<pc::EndReason>(InterlockedCompareExchange(&g_reason, 0, 0));
}

BOOL WINAPI EndRequests::Handle(DWORD type) {
  pc::EndReason reason = pc::EndReason::None;
  switch (type) {
    case CTRL_C_EVENT:
      reason = pc::EndReason::Interrupt;
      break;
    case CTRL_BREAK_EVENT:
      reason = pc::EndReason::Break;
      break;
    case CTRL_CLOSE_EVENT:
      reason = pc::EndReason::TerminalClosed;
      break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      reason = pc::EndReason::Terminate;
      break;
    default:
      return FALSE;
  }
  InterlockedCompareExchange(&g_reason, Of(reason), Of(pc::EndReason::None));
  if (HANDLE wakeup = g_wakeup) SetEvent(wakeup);
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) hold();
  return TRUE;
}

}  // namespace host::win32
