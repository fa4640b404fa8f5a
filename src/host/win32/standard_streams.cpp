#include "host/win32/standard_streams.h"

#include <windows.h>

#include <string>

#include "host/win32/wide_text.h"
#include "host/win32/win32_errors.h"

namespace host::win32 {

namespace {

// 0 or the Win32 error.
DWORD Write(DWORD which, std::string_view text) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) != 0) {
    const std::wstring wide = ToWide(text);
    DWORD written = 0;
    return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0
               ? 0
               : GetLastError();
  }
  std::string bytes;
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  for (std::size_t done = 0; done < bytes.size();) {
    DWORD written = 0;
    if (WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr) == 0) {
      return GetLastError();
    }
    done += written;
  }
  return 0;
}

}  // namespace

void WriteStandardError(std::string_view text) { Write(STD_ERROR_HANDLE, text); }

pc::FileStatus WriteStandardOutput(std::string_view text) {
  const DWORD error = Write(STD_OUTPUT_HANDLE, text);
  if (error == 0) return {};
  return Failure(error, pc::FileStep::Write);
}

}  // namespace host::win32
