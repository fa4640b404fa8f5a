#pragma once
// Ctrl-C, Ctrl-Break, closing the console window, logoff and shutdown, taken
// as the terminal host takes a terminating signal: the program is asked to
// end at its next check point, and a save under way completes first.

#include <windows.h>

namespace host::win32 {

// The signal numbers the requests are told by, for the exit status.
inline constexpr int kInterruptSignal = 2;   // Ctrl-C
inline constexpr int kTerminateSignal = 15;  // close, logoff, shutdown
inline constexpr int kBreakSignal = 21;      // Ctrl-Break

// What Windows gives a console program that Ctrl-C ended.
inline constexpr DWORD kEndedByRequest = 0xC000013A;

class EndRequests {
 public:
  // Takes the requests from now on; one object at a time.
  EndRequests();
  ~EndRequests();
  EndRequests(const EndRequests&) = delete;
  EndRequests& operator=(const EndRequests&) = delete;

  // The signal of the first request, 0 while none has come.
  int Signal() const;
  // Signalled by every request.
  HANDLE Wakeup() const { return wakeup_; }

  // The handler as Windows calls it, on a thread of its own. Windows ends the
  // process once it returns from close, logoff and shutdown: it returns only
  // when the process ends, so the program first hands the console back.
  static BOOL WINAPI Handle(DWORD type);
  // What the handler does after close, logoff and shutdown; tests replace it.
  static void (*hold)();

 private:
  HANDLE wakeup_;
};

}  // namespace host::win32
