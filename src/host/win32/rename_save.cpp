#include "host/win32/rename_save.h"

#include <utility>

#include "host/win32/win32_errors.h"

namespace host::win32 {

using pc::FileStatus;
using pc::FileStep;
using save::StepOutcome;

namespace {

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

StepOutcome WindowsFileSystem::RenameSave::Make() {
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

StepOutcome WindowsFileSystem::RenameSave::Write(std::string_view contents) {
  std::size_t written = 0;
  if (const DWORD error = files_.WriteAll(file_.Get(), contents, 0, written)) {
    return StepOutcome::Failed(Failure(error, FileStep::Write));
  }
  return StepOutcome::Done();
}

StepOutcome WindowsFileSystem::RenameSave::Flush() {
  if (const DWORD error = files_.Flush(file_.Get())) return StepOutcome::Failed(Failure(error, FileStep::Flush));
  return StepOutcome::Done();
}

StepOutcome WindowsFileSystem::RenameSave::Close() {
  if (marked_ && !SetDeleteOnClose(file_.Get(), false)) {
    return StepOutcome::Failed(Failure(GetLastError(), FileStep::Create));
  }
  if (!file_.Close()) return StepOutcome::Failed(Failure(GetLastError(), FileStep::Write));
  return StepOutcome::Done();
}

StepOutcome WindowsFileSystem::RenameSave::TakeName() {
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

void WindowsFileSystem::RenameSave::Drop() {
  file_.Close();
  if (made_) DeleteFileW(temporary_.c_str());
  made_ = false;
}

StepOutcome WindowsFileSystem::RenameSave::Moved(DWORD error, bool in_place_if_refused) {
  if (error == 0) {
    made_ = false;
    return StepOutcome::Done();
  }
  if (in_place_if_refused && MeansInPlace(error)) return StepOutcome::InPlace();
  return StepOutcome::Failed(Failure(error, FileStep::Rename));
}

}  // namespace host::win32
