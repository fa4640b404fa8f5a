#pragma once
// The program's words for the system's error numbers.

#include <string>

#include "pc/file_system.h"

namespace host::posix {

pc::FileError FileErrorOf(int error);

// A failure of `step` with the errno value `error`: its kind, and the
// system's text as the reason.
pc::FileStatus Failure(int error, pc::FileStep step);

// The system's text for running out of memory.
std::string OutOfMemoryText();

}  // namespace host::posix
