#include <algorithm>

#include "host/win32/console_api.h"

namespace host::win32 {

RealConsole::RealConsole() : input_(GetStdHandle(STD_INPUT_HANDLE)), user_(GetStdHandle(STD_OUTPUT_HANDLE)) {}

HANDLE RealConsole::CreateBuffer() {
  return CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   CONSOLE_TEXTMODE_BUFFER, nullptr);
}

void RealConsole::CloseBuffer(HANDLE buffer) { CloseHandle(buffer); }

bool RealConsole::Activate(HANDLE buffer) { return SetConsoleActiveScreenBuffer(buffer) != 0; }

bool RealConsole::GetMode(HANDLE handle, DWORD& mode) { return GetConsoleMode(handle, &mode) != 0; }

bool RealConsole::SetMode(HANDLE handle, DWORD mode) { return SetConsoleMode(handle, mode) != 0; }

bool RealConsole::GetInfo(HANDLE buffer, CONSOLE_SCREEN_BUFFER_INFO& info) {
  return GetConsoleScreenBufferInfo(buffer, &info) != 0;
}

UINT RealConsole::OutputCodePage() { return GetConsoleOutputCP(); }

bool RealConsole::SetSize(HANDLE buffer, COORD size) { return SetConsoleScreenBufferSize(buffer, size) != 0; }

bool RealConsole::SetWindow(HANDLE buffer, const SMALL_RECT& window) {
  return SetConsoleWindowInfo(buffer, TRUE, &window) != 0;
}

bool RealConsole::GetCursor(HANDLE buffer, CONSOLE_CURSOR_INFO& cursor) {
  return GetConsoleCursorInfo(buffer, &cursor) != 0;
}

bool RealConsole::SetCursor(HANDLE buffer, const CONSOLE_CURSOR_INFO& cursor) {
  return SetConsoleCursorInfo(buffer, &cursor) != 0;
}

bool RealConsole::MoveCursor(HANDLE buffer, COORD position) {
  return SetConsoleCursorPosition(buffer, position) != 0;
}

bool RealConsole::WriteCells(HANDLE buffer, const CHAR_INFO* cells, COORD size, SMALL_RECT& region) {
  return WriteConsoleOutputW(buffer, cells, size, COORD{0, 0}, &region) != 0;
}

bool RealConsole::WriteText(HANDLE buffer, std::wstring_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 16384));
    if (WriteConsoleW(buffer, text.data(), chunk, &written, nullptr) == 0 || written == 0) return false;
    text.remove_prefix(written);
  }
  return true;
}

DWORD RealConsole::PendingInput() {
  DWORD count = 0;
  return GetNumberOfConsoleInputEvents(input_, &count) != 0 ? count : 0;
}

DWORD RealConsole::ReadInput(INPUT_RECORD* records, DWORD count) {
  DWORD read = 0;
  return ReadConsoleInputW(input_, records, count, &read) != 0 ? read : 0;
}

}  // namespace host::win32
