#pragma once
// Win32 error codes in the file seam's words: what kind of failure each is,
// and the reason in the words the Unix program gives for the same kind, so
// that both programs say the same; Windows's own text for the rest.

#include <windows.h>

#include <string>

#include "pc/file_system.h"

namespace host::win32 {

pc::FileError FileErrorOf(DWORD error);
std::string ReasonOf(DWORD error);
// A failure of `step` with the Win32 error `error`.
pc::FileStatus Failure(DWORD error, pc::FileStep step);
// A name that is no file on a disk (a folder, a device), as opening finds it.
inline pc::FileStatus NotRegular() { return {pc::FileError::NotRegular, pc::FileStep::Open}; }

}  // namespace host::win32
