#pragma once
// The console taken for the program and handed back: a screen buffer of our
// own, as large as the user's window and shown in its place, and the input
// mode the program reads with; the user's buffer and input mode put back on
// every way out, a crash among them.

#include <windows.h>

#include "host/win32/console_api.h"

namespace host::win32 {

class ConsoleTakeover {
 public:
  // The user's input mode read and a buffer of our own made, not shown yet;
  // std::runtime_error where either fails.
  explicit ConsoleTakeover(ConsoleApi& console);
  // Hands back, and a crash goes where it went before.
  ~ConsoleTakeover();
  ConsoleTakeover(const ConsoleTakeover&) = delete;
  ConsoleTakeover& operator=(const ConsoleTakeover&) = delete;

  HANDLE Own() const { return own_; }
  DWORD UserInputMode() const { return user_input_mode_; }
  // Our buffer as large as the user's window, so that it scrolls nowhere.
  void FitToUserWindow();
  // Our buffer shown and the input read in `input_mode`;
  // std::runtime_error where either fails.
  void Show(DWORD input_mode);
  // From now on a crash or an abort hands the console back first.
  void HandBackOnCrash();
  // The user's buffer active, the input mode as it was. Safe to call more
  // than once, and from a crash handler.
  void Restore();

 private:
  ConsoleApi& console_;
  HANDLE input_;
  HANDLE user_;
  HANDLE own_ = INVALID_HANDLE_VALUE;
  DWORD user_input_mode_ = 0;
  bool restored_ = false;
  bool crash_handled_ = false;
};

}  // namespace host::win32
