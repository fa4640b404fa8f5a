#pragma once
// The few console functions the backend uses, behind an interface: the real
// console, or a fake one in the tests for what Wine does not do as Windows
// does (resize events, putting back the user's screen buffer).

#include <windows.h>

#include <string_view>

namespace host::win32 {

class ConsoleApi {
 public:
  virtual ~ConsoleApi() = default;
  // The console's input: waitable, signalled while events are unread.
  virtual HANDLE Input() = 0;
  // The screen buffer the user had active when the program started.
  virtual HANDLE UserBuffer() = 0;
  // A new screen buffer of our own, or INVALID_HANDLE_VALUE.
  virtual HANDLE CreateBuffer() = 0;
  virtual void CloseBuffer(HANDLE buffer) = 0;
  virtual bool Activate(HANDLE buffer) = 0;

  virtual bool GetMode(HANDLE handle, DWORD& mode) = 0;
  virtual bool SetMode(HANDLE handle, DWORD mode) = 0;
  virtual bool GetInfo(HANDLE buffer, CONSOLE_SCREEN_BUFFER_INFO& info) = 0;
  virtual bool SetSize(HANDLE buffer, COORD size) = 0;
  virtual bool SetWindow(HANDLE buffer, const SMALL_RECT& window) = 0;
  virtual bool GetCursor(HANDLE buffer, CONSOLE_CURSOR_INFO& cursor) = 0;
  virtual bool SetCursor(HANDLE buffer, const CONSOLE_CURSOR_INFO& cursor) = 0;
  virtual bool MoveCursor(HANDLE buffer, COORD position) = 0;
  // GetConsoleOutputCP: the code page the console shows text in.
  virtual UINT OutputCodePage() = 0;

  // WriteConsoleOutputW: `size` cells from `cells` into `region`.
  virtual bool WriteCells(HANDLE buffer, const CHAR_INFO* cells, COORD size, SMALL_RECT& region) = 0;
  // WriteConsoleW: text, with virtual-terminal sequences where enabled.
  virtual bool WriteText(HANDLE buffer, std::wstring_view text) = 0;

  // How many input events wait, and up to `count` of them taken.
  virtual DWORD PendingInput() = 0;
  virtual DWORD ReadInput(INPUT_RECORD* records, DWORD count) = 0;
};

// The process's own console.
class RealConsole : public ConsoleApi {
 public:
  RealConsole();
  HANDLE Input() override { return input_; }
  HANDLE UserBuffer() override { return user_; }
  HANDLE CreateBuffer() override;
  void CloseBuffer(HANDLE buffer) override;
  bool Activate(HANDLE buffer) override;
  bool GetMode(HANDLE handle, DWORD& mode) override;
  bool SetMode(HANDLE handle, DWORD mode) override;
  bool GetInfo(HANDLE buffer, CONSOLE_SCREEN_BUFFER_INFO& info) override;
  bool SetSize(HANDLE buffer, COORD size) override;
  bool SetWindow(HANDLE buffer, const SMALL_RECT& window) override;
  bool GetCursor(HANDLE buffer, CONSOLE_CURSOR_INFO& cursor) override;
  bool SetCursor(HANDLE buffer, const CONSOLE_CURSOR_INFO& cursor) override;
  bool MoveCursor(HANDLE buffer, COORD position) override;
  UINT OutputCodePage() override;
  bool WriteCells(HANDLE buffer, const CHAR_INFO* cells, COORD size, SMALL_RECT& region) override;
  bool WriteText(HANDLE buffer, std::wstring_view text) override;
  DWORD PendingInput() override;
  DWORD ReadInput(INPUT_RECORD* records, DWORD count) override;

 private:
  HANDLE input_;
  HANDLE user_;
};

}  // namespace host::win32
