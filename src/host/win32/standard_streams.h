#pragma once
// The program's text on the standard handles: as UTF-16 on a console,
// whatever its code page; else as UTF-8 bytes with Windows line ends.

#include <string_view>

#include "pc/file_system.h"

namespace host::win32 {

// Writes `text` to standard error; a failure has no one left to tell.
void WriteStandardError(std::string_view text);

// Writes `text` to standard output; a write that fails says why, with the
// step Write.
pc::FileStatus WriteStandardOutput(std::string_view text);

}  // namespace host::win32
