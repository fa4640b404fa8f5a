#pragma once
// Ctrl-C, Ctrl-Break, closing the console window, logoff and shutdown: the
// requests to end. The main makes one object and hands it to the console,
// which takes the requests while it runs, so that the program ends at its
// next check point, as by F3; or to a save without a screen, which holds
// them. Until either, they end the process as they always would.

#include <windows.h>

#include "pc/backend.h"

namespace host::win32 {

// What Windows gives a console program that Ctrl-C ended.
inline constexpr DWORD kEndedByRequest = 0xC000013A;

class EndRequests {
 public:
  // Takes nothing yet. One object at a time: the handler has one state.
  EndRequests();
  ~EndRequests();
  EndRequests(const EndRequests&) = delete;
  EndRequests& operator=(const EndRequests&) = delete;

  // From now on a request is noted, and wakes Wakeup(). std::runtime_error
  // when there is no event to wake a wait by.
  void Take();
  // The default handling again; but once a request has come, the others
  // are dropped, so that the program ends by the first.
  void Release();
  // A save that must not be cut short: the requests are dropped from now on
  // until the process ends by itself.
  void Hold() { Take(); }

  // The first request, None while none has come.
  pc::EndReason Reason() const;
  // Signalled by every request, once taken.
  HANDLE Wakeup() const { return wakeup_; }

  // The handler as Windows calls it, on a thread of its own. Windows ends the
  // process once it returns from close, logoff and shutdown: it returns only
  // when the process ends, so the program first hands the console back.
  static BOOL WINAPI Handle(DWORD type);
  // What the handler does after close, logoff and shutdown; tests replace it.
  static void (*hold)();

 private:
  HANDLE wakeup_ = nullptr;
  bool taken_ = false;
};

}  // namespace host::win32
