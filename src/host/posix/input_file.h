#pragma once
// Reading the file: only a regular file is opened, without waiting on it,
// and it is read under a shared lock, so that a save in progress is waited
// for.

#include <chrono>
#include <memory>
#include <string>

#include "host/posix/disk_calls.h"
#include "host/posix/file_lock.h"
#include "pc/file_system.h"

namespace host::posix {

// Opens `name` in `dir` for reading (through links): NotRegular for anything
// but a regular file, Locked where a save held it until `deadline`.
pc::FileStatus OpenInput(DiskCalls& calls, int dir, const std::string& name,
                         save::Deadline deadline, const LockCalls& locks, save::RetryClock& clock,
                         std::unique_ptr<pc::InputFile>& file);

}  // namespace host::posix
