#pragma once
// Files of the kernel's own (proc, sysfs, ...) look regular, but writing
// them does things: nothing on such a file system is saved. Told by the
// file system's type (Linux) or its name (macOS, the BSDs); where the system
// says neither, nothing is refused for it.

#include "host/posix/posix_features.h"

namespace host::posix {

enum class FileSystemKind { Ordinary, Pseudo, Unknown };

// Tells whether `fd` is on such a file system: 0 with `pseudo` set, or the
// errno value of a check that could not be made (FreeBSD's O_PATH
// descriptors may refuse fstatfs), which tells nothing.
int CheckPseudoFileSystem(int fd, bool& pseudo);

// True where IsPseudoFileSystem can tell at all.
constexpr bool kTellsPseudoFileSystems =
    VCRAFT_HAVE_STATFS_F_TYPE || VCRAFT_HAVE_STATFS_F_FSTYPENAME || VCRAFT_HAVE_STATVFS_F_FSTYPENAME;

}  // namespace host::posix
