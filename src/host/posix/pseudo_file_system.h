#pragma once
// Files of the kernel's own (proc, sysfs, ...) look regular, but writing
// them does things: nothing on such a file system is saved.

namespace host::posix {

// True where `fd` (any descriptor, O_PATH too) is on such a file system.
bool IsPseudoFileSystem(int fd);

}  // namespace host::posix
