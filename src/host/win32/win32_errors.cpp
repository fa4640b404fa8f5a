#include "host/win32/win32_errors.h"

#include <iterator>
#include <string_view>

#include "host/win32/wide_text.h"

#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

namespace host::win32 {

namespace {

struct Meaning {
  pc::FileError kind;
  const char* words;  // nullptr: Windows's own
};

Meaning MeaningOf(DWORD error) {
  using pc::FileError;
  switch (error) {
    case ERROR_SUCCESS:
      return {FileError::None, ""};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NO_MORE_FILES:
      return {FileError::NotFound, "No such file or directory"};
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_DELETE_PENDING:
    case ERROR_CANT_ACCESS_FILE:
      return {FileError::Denied, "Permission denied"};
    // Another program has the file open without sharing it, or holds a lock
    // on part of it.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return {FileError::Locked, "Permission denied"};
    case ERROR_WRITE_PROTECT:
      return {FileError::Denied, "Read-only file system"};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_QUOTA_EXCEEDED:
      return {FileError::Full, "No space left on device"};
    case ERROR_FILE_TOO_LARGE:
      return {FileError::TooLarge, "File too large"};
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return {FileError::OutOfMemory, "Cannot allocate memory"};
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_NOT_READY:
    case ERROR_GEN_FAILURE:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_SEM_TIMEOUT:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_FILE_CORRUPT:
    case ERROR_DISK_CORRUPT:
    case ERROR_FILE_INVALID:
      return {FileError::Device, "Input/output error"};
    case ERROR_DIRECTORY:
      return {FileError::Other, "Not a directory"};
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return {FileError::Other, "File exists"};
    case ERROR_FILENAME_EXCED_RANGE:
      return {FileError::Other, "File name too long"};
    default:
      return {FileError::Other, nullptr};
  }
}

// The system's message for the code, one line without its full stop, and
// the code itself, which is what a search for the message finds.
std::string SystemText(DWORD error) {
  wchar_t text[512] = {};
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                static_cast<DWORD>(std::size(text)), nullptr);
  while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ' ||
                        text[length - 1] == L'.')) {
    --length;
  }
  const std::string code = "Windows error " + std::to_string(error);
  if (length == 0) return code;
  return ToUtf8(std::wstring_view(text, length)) + " (" + code + ")";
}

}  // namespace

pc::FileError FileErrorOf(DWORD error) { return MeaningOf(error).kind; }

std::string ReasonOf(DWORD error) {
  const Meaning meaning = MeaningOf(error);
  return meaning.words != nullptr ? meaning.words : SystemText(error);
}

pc::FileStatus Failure(DWORD error, pc::FileStep step) { return {FileErrorOf(error), step, ReasonOf(error)}; }

}  // namespace host::win32
