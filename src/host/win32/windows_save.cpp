// The save: the steps that change the disk, one call each, and the save of
// a name, by a new file or in place as the save policy chooses.

// rand_s: random numbers from the system, for names of new files.
#define _CRT_RAND_S
#include "host/win32/windows_file_system.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cwchar>

#include "host/save/save_policy.h"
#include "host/win32/file_handle.h"
#include "host/win32/file_lock.h"
#include "host/win32/in_place_rewrite.h"
#include "host/win32/rename_save.h"
#include "host/win32/wide_text.h"
#include "host/win32/win32_errors.h"

namespace host::win32 {

using pc::FileError;
using pc::FileStatus;
using pc::FileStep;

namespace {

FileStatus Locked() { return {FileError::Locked, FileStep::Open}; }

}  // namespace

std::wstring WindowsFileSystem::TemporaryName(const std::wstring& name) {
  std::wstring text = name + L".tmp-";
  for (int i = 0; i < 3; ++i) {
    unsigned int random = 0;
    if (rand_s(&random) != 0) random = GetTickCount() ^ (GetCurrentProcessId() << 16) ^ static_cast<unsigned>(i);
    wchar_t hex[5];
    std::swprintf(hex, 5, L"%04x", random & 0xFFFF);
    text += hex;
  }
  return text;
}

DWORD WindowsFileSystem::CreateTemporary(const std::wstring& path, HANDLE& file) {
  file = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
}

DWORD WindowsFileSystem::WriteAll(HANDLE file, std::string_view data, std::uint64_t offset, std::size_t& written) {
  written = 0;
  while (written < data.size()) {
    OVERLAPPED at{};
    const std::uint64_t position = offset + written;
    at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD n = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - written, 1u << 30));
    if (WriteFile(file, data.data() + written, chunk, &n, &at) == 0) return GetLastError();
    if (n == 0) return ERROR_WRITE_FAULT;
    written += n;
  }
  return 0;
}

DWORD WindowsFileSystem::Flush(HANDLE file) { return FlushFileBuffers(file) != 0 ? 0 : GetLastError(); }

DWORD WindowsFileSystem::Truncate(HANDLE file, std::uint64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  return SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) != 0 ? 0 : GetLastError();
}

DWORD WindowsFileSystem::Swap(const std::wstring& target, const std::wstring& temporary, const std::wstring& backup) {
  return ReplaceFileW(target.c_str(), temporary.c_str(), backup.c_str(), 0, nullptr, nullptr) != 0 ? 0
                                                                                                    : GetLastError();
}

DWORD WindowsFileSystem::Move(const std::wstring& from, const std::wstring& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0
             ? 0
             : GetLastError();
}

FileStatus WindowsFileSystem::Replace(const std::string& name, std::string_view contents) {
  const std::wstring wanted = ToWide(name);
  if (!IsPlainName(wanted)) return Failure(ERROR_FILE_NOT_FOUND, FileStep::Open);
  if (IsDeviceName(wanted)) return NotRegular();
  const Deadline deadline = std::chrono::steady_clock::now() + lock_wait_;
  for (;;) {
    Target target;
    if (FileStatus status = Resolve(wanted, target); !status) return status;
    if (target.exists) {
      const DWORD error = LockTarget(target, deadline);
      if (error == ERROR_RETRY && std::chrono::steady_clock::now() < deadline) continue;
      if (error == ERROR_RETRY || error == ERROR_LOCK_VIOLATION) return Locked();
      if (error != 0) return Failure(error, FileStep::Open);
    }
    RenameSave new_file(*this, target);
    InPlaceRewrite in_place(*this, target);
    return save::SaveFile(new_file, in_place, {target.exists, target.info.nNumberOfLinks}, contents);
  }
}

DWORD WindowsFileSystem::LockTarget(Target& target, Deadline deadline) const {
  constexpr DWORD kFlags = FILE_FLAG_BACKUP_SEMANTICS;
  HANDLE raw = INVALID_HANDLE_VALUE;
  DWORD error = OpenWaiting(target.path, GENERIC_READ | GENERIC_WRITE, kFlags, deadline, raw);
  target.writable = error == 0;
  // A file we may replace but not write takes the lock all the same.
  if (error == ERROR_ACCESS_DENIED) error = OpenWaiting(target.path, GENERIC_READ, kFlags, deadline, raw);
  if (error == ERROR_SHARING_VIOLATION) return ERROR_LOCK_VIOLATION;
  if (error != 0) return error;
  target.locked.Reset(raw);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!IsRegular(raw, info)) return ERROR_RETRY;
  if (!SameFile(info, target.info)) return ERROR_RETRY;
  if (!LockFile(raw, LockKind::Exclusive, deadline)) return ERROR_LOCK_VIOLATION;
  // A save that held the lock meanwhile may have put a new file in its place.
  Handle now(CreateFileW(target.path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION current{};
  if (!now.Valid() || GetFileInformationByHandle(now.Get(), &current) == 0 || !SameFile(current, info)) {
    return ERROR_RETRY;
  }
  target.info = info;
  return 0;
}

}  // namespace host::win32
