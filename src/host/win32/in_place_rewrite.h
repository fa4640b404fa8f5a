#pragma once
// The Windows steps of a save in place: the old file itself is rewritten
// through the handle that holds the save's lock, its old bytes kept in
// memory to put back on failure.

#include <cstddef>
#include <string>
#include <string_view>

#include "host/save/save_policy.h"
#include "host/win32/windows_file_system.h"

namespace host::win32 {

class WindowsFileSystem::InPlaceRewrite : public save::InPlaceSteps {
 public:
  InPlaceRewrite(WindowsFileSystem& files, const Target& target) : files_(files), target_(target) {}

  save::StepOutcome KeepOldBytes() override;
  save::StepOutcome Write(std::string_view contents, std::size_t& written) override;
  save::StepOutcome Cut(std::size_t length) override;
  void KeepMode() override {}  // a write leaves the attributes as they were
  save::StepOutcome Flush() override;
  bool PutOldBytesBack() override;

 private:
  WindowsFileSystem& files_;
  const Target& target_;
  // The old contents, to put back if the rewrite fails half-way.
  std::string old_;
};

}  // namespace host::win32
