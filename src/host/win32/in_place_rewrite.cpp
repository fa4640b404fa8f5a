#include "host/win32/in_place_rewrite.h"

#include <cstdint>

#include "host/win32/file_handle.h"
#include "host/win32/win32_errors.h"

namespace host::win32 {

using pc::FileStep;
using save::StepOutcome;

StepOutcome WindowsFileSystem::InPlaceRewrite::KeepOldBytes() {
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

StepOutcome WindowsFileSystem::InPlaceRewrite::Write(std::string_view contents, std::size_t& written) {
  if (const DWORD error = files_.WriteAll(target_.locked.Get(), contents, 0, written)) {
    return StepOutcome::Failed(Failure(error, FileStep::Write));
  }
  return StepOutcome::Done();
}

StepOutcome WindowsFileSystem::InPlaceRewrite::Cut(std::size_t length) {
  if (const DWORD error = files_.Truncate(target_.locked.Get(), length)) {
    return StepOutcome::Failed(Failure(error, FileStep::Write));
  }
  return StepOutcome::Done();
}

StepOutcome WindowsFileSystem::InPlaceRewrite::Flush() {
  if (const DWORD error = files_.Flush(target_.locked.Get())) {
    return StepOutcome::Failed(Failure(error, FileStep::Flush));
  }
  return StepOutcome::Done();
}

bool WindowsFileSystem::InPlaceRewrite::PutOldBytesBack() {
  std::size_t restored = 0;
  return files_.WriteAll(target_.locked.Get(), old_, 0, restored) == 0 &&
         files_.Truncate(target_.locked.Get(), old_.size()) == 0;
}

}  // namespace host::win32
