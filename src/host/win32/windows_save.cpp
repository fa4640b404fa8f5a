// The save: the steps that change the disk, and the save policy's steps made
// of them.

// rand_s: random numbers from the system, for names of new files.
#define _CRT_RAND_S
#include "host/win32/windows_file_system.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <utility>

#include "host/save/save_policy.h"
#include "host/win32/file_handle.h"
#include "host/win32/file_lock.h"
#include "host/win32/wide_text.h"
#include "host/win32/win32_errors.h"

namespace host::win32 {

using pc::FileError;
using pc::FileStatus;
using pc::FileStep;
using save::StepOutcome;

namespace {

FileStatus NotRegular() { return {FileError::NotRegular, FileStep::Open}; }

FileStatus Locked() { return {FileError::Locked, FileStep::Open}; }

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Marks a new file to go when its handle closes, so that nothing of it is left
// behind whatever ends the process before it takes the old file's place.
bool SetDeleteOnClose(HANDLE file, bool on) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = on ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool MeansInPlace(DWORD error) {
  // The old file could not be moved aside: opened by another program
  // without delete sharing, or a folder we may not change.
  return error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_ACCESS_DENIED || error == ERROR_USER_MAPPED_FILE || error == ERROR_LOCK_VIOLATION;
}

bool CannotReplace(DWORD error) {
  // File systems that have no ReplaceFileW (some network shares).
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_PARAMETER ||
         error == ERROR_CALL_NOT_IMPLEMENTED;
}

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

class WindowsFileSystem::NewFile : public save::NewFileSteps {
 public:
  NewFile(WindowsFileSystem& files, const Target& target) : files_(files), target_(target) {}

  StepOutcome Make() override {
    for (int tries = 0; tries < 16 && !file_.Valid(); ++tries) {
      temporary_ = target_.folder + L"\\" + files_.TemporaryName(target_.name);
      HANDLE raw = INVALID_HANDLE_VALUE;
      const DWORD error = files_.CreateTemporary(temporary_, raw);
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      if (error != 0) {
        if (target_.exists && (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT)) {
          return StepOutcome::InPlace();
        }
        return StepOutcome::Failed(Failure(error, FileStep::Create));
      }
      file_.Reset(raw);
      made_ = true;
    }
    if (!file_.Valid()) return StepOutcome::Failed(Failure(ERROR_FILE_EXISTS, FileStep::Create));
    marked_ = SetDeleteOnClose(file_.Get(), true);
    return StepOutcome::Done();
  }

  StepOutcome Write(std::string_view contents) override {
    std::size_t written = 0;
    if (const DWORD error = files_.WriteAll(file_.Get(), contents, 0, written)) {
      return StepOutcome::Failed(Failure(error, FileStep::Write));
    }
    return StepOutcome::Done();
  }

  // ReplaceFileW gives the new file the old one's security, attributes and
  // streams.
  StepOutcome GiveOldKeeping() override { return StepOutcome::Done(); }

  StepOutcome Flush() override {
    if (const DWORD error = files_.Flush(file_.Get())) return StepOutcome::Failed(Failure(error, FileStep::Flush));
    return StepOutcome::Done();
  }

  StepOutcome Close() override {
    if (marked_ && !SetDeleteOnClose(file_.Get(), false)) {
      return StepOutcome::Failed(Failure(GetLastError(), FileStep::Create));
    }
    if (!file_.Close()) return StepOutcome::Failed(Failure(GetLastError(), FileStep::Write));
    return StepOutcome::Done();
  }

  StepOutcome TakeName() override {
    if (!target_.exists) {
      // A second name, which nothing of that name can lose: a link whose file
      // has gone, which Wine shows as nothing at all, stays as it is.
      if (CreateHardLinkW(target_.path.c_str(), temporary_.c_str(), nullptr) != 0) {
        Drop();  // the file keeps its second name
        return StepOutcome::Done();
      }
      const DWORD linked = GetLastError();
      if (linked == ERROR_ALREADY_EXISTS || linked == ERROR_FILE_EXISTS) {
        return StepOutcome::Failed(Failure(ERROR_FILE_NOT_FOUND, FileStep::Open));
      }
      return Moved(files_.Move(temporary_, target_.path), false);
    }
    const std::wstring backup = target_.folder + L"\\" + files_.TemporaryName(target_.name);
    const DWORD error = files_.Swap(target_.path, temporary_, backup);
    if (error == 0) {
      made_ = false;
      DeleteFileW(backup.c_str());
      return StepOutcome::Done();
    }
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
      // The old file is under the backup name: put it back first.
      if (files_.Move(backup, target_.path) != 0) {
        FileStatus status = Failure(error, FileStep::Rename);
        status.old = pc::OldContents::Lost;
        return StepOutcome::Failed(std::move(status));
      }
      return StepOutcome::InPlace();
    }
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || MeansInPlace(error)) return StepOutcome::InPlace();
    if (!CannotReplace(error)) return StepOutcome::Failed(Failure(error, FileStep::Rename));
    return Moved(files_.Move(temporary_, target_.path), true);
  }

  std::string SyncName() override { return {}; }  // the move was written through

  void Drop() override {
    file_.Close();
    if (made_) DeleteFileW(temporary_.c_str());
    made_ = false;
  }

 private:
  // The new file moved to the target's name, by MoveFileExW: `error` is how
  // that went.
  StepOutcome Moved(DWORD error, bool in_place_if_refused) {
    if (error == 0) {
      made_ = false;
      return StepOutcome::Done();
    }
    if (in_place_if_refused && MeansInPlace(error)) return StepOutcome::InPlace();
    return StepOutcome::Failed(Failure(error, FileStep::Rename));
  }

  WindowsFileSystem& files_;
  const Target& target_;
  std::wstring temporary_;
  bool made_ = false;  // `temporary_` is ours to remove
  bool marked_ = false;
  Handle file_;
};

class WindowsFileSystem::OldFileInPlace : public save::InPlaceSteps {
 public:
  OldFileInPlace(WindowsFileSystem& files, const Target& target) : files_(files), target_(target) {}

  StepOutcome KeepOldBytes() override {
    if (!target_.writable) return StepOutcome::Failed(Failure(ERROR_ACCESS_DENIED, FileStep::Open));
    const HANDLE file = target_.locked.Get();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!IsRegular(file, info) || !SameFile(info, target_.info)) return StepOutcome::Failed(NotRegular());
    const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > kInPlaceLimit) return StepOutcome::Failed(Failure(ERROR_FILE_TOO_LARGE, FileStep::Read));
    old_.assign(static_cast<std::size_t>(size), '\0');
    std::size_t have = 0;
    while (have < old_.size()) {
      DWORD n = 0;
      if (ReadFile(file, old_.data() + have, static_cast<DWORD>(old_.size() - have), &n, nullptr) == 0) {
        return StepOutcome::Failed(Failure(GetLastError(), FileStep::Read));
      }
      if (n == 0) break;
      have += n;
    }
    old_.resize(have);
    return StepOutcome::Done();
  }

  StepOutcome Write(std::string_view contents, std::size_t& written) override {
    if (const DWORD error = files_.WriteAll(target_.locked.Get(), contents, 0, written)) {
      return StepOutcome::Failed(Failure(error, FileStep::Write));
    }
    return StepOutcome::Done();
  }

  StepOutcome Cut(std::size_t length) override {
    if (const DWORD error = files_.Truncate(target_.locked.Get(), length)) {
      return StepOutcome::Failed(Failure(error, FileStep::Write));
    }
    return StepOutcome::Done();
  }

  void KeepMode() override {}  // a write leaves the attributes as they were

  StepOutcome Flush() override {
    if (const DWORD error = files_.Flush(target_.locked.Get())) return StepOutcome::Failed(Failure(error, FileStep::Flush));
    return StepOutcome::Done();
  }

  bool PutOldBytesBack() override {
    std::size_t restored = 0;
    return files_.WriteAll(target_.locked.Get(), old_, 0, restored) == 0 && files_.Truncate(target_.locked.Get(), old_.size()) == 0;
  }

 private:
  WindowsFileSystem& files_;
  const Target& target_;
  // The old contents, to put back if the rewrite fails half-way.
  std::string old_;
};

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
    NewFile new_file(*this, target);
    OldFileInPlace in_place(*this, target);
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
