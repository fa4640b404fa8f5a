#pragma once
// The Windows steps of a save by a new file: made under a fresh name beside
// the old one, marked to go if the process ends first, and put in the old
// one's place by ReplaceFileW, which keeps its security, attributes and
// streams; by a move where the file system has no ReplaceFileW.

#include <string>
#include <string_view>

#include "host/save/save_policy.h"
#include "host/win32/file_handle.h"
#include "host/win32/windows_file_system.h"

namespace host::win32 {

class WindowsFileSystem::RenameSave : public save::NewFileSteps {
 public:
  RenameSave(WindowsFileSystem& files, const Target& target) : files_(files), target_(target) {}

  save::StepOutcome Make() override;
  save::StepOutcome Write(std::string_view contents) override;
  // ReplaceFileW gives the new file the old one's security, attributes and
  // streams.
  save::StepOutcome GiveOldKeeping() override { return save::StepOutcome::Done(); }
  save::StepOutcome Flush() override;
  save::StepOutcome Close() override;
  save::StepOutcome TakeName() override;
  std::string SyncName() override { return {}; }  // the move was written through
  void Drop() override;

 private:
  // The new file moved to the target's name, by MoveFileExW: `error` is how
  // that went.
  save::StepOutcome Moved(DWORD error, bool in_place_if_refused);

  WindowsFileSystem& files_;
  const Target& target_;
  std::wstring temporary_;
  bool made_ = false;  // `temporary_` is ours to remove
  bool marked_ = false;
  Handle file_;
};

}  // namespace host::win32
