#pragma once
// Follows a path one entry at a time, as the kernel would, so that every link
// on the way can be looked at: a save goes through a link only when its owner
// is the user running the program or root, the rule that protects a
// privileged program from links planted by other users.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <string>

#include "host/posix/descriptor.h"
#include "host/posix/posix_features.h"

namespace host::posix {

// How a folder is opened to look names up in: for lookups only where the
// system allows it, so that a folder that may be entered but not listed can
// be walked through; else for reading, which such a folder refuses.
#if VCRAFT_HAVE_O_PATH
inline constexpr int kOpenForLookups = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif VCRAFT_HAVE_O_SEARCH
inline constexpr int kOpenForLookups = VCRAFT_O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
inline constexpr int kOpenForLookups = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
inline constexpr bool kWalksUnlistableFolders = VCRAFT_HAVE_O_PATH || VCRAFT_HAVE_O_SEARCH;

// True for what an open with O_NOFOLLOW gives where it met a link: ELOOP,
// or EMLINK on FreeBSD.
constexpr bool MetALink(int err) { return err == ELOOP || err == EMLINK; }

struct WalkedPath {
  // The folder that holds the entry (or, for a folder walk, the folder
  // itself), open for lookups only. -1 while it is the folder walked from.
  Descriptor folder;
  int start = -1;  // the folder walked from, not owned
  std::string name;  // the entry in `Folder()`
  bool exists = false;
  bool via_link = false;
  struct stat st {};  // the entry itself, not followed
  // The first link on the way whose owner is neither the user nor root, as
  // a path for messages, and its owner.
  std::string foreign_link;
  uid_t foreign_owner = 0;

  int Folder() const { return folder.Get() >= 0 ? folder.Get() : start; }
};

// Walks `path` from the folder `start` (AT_FDCWD for the current one), which
// messages name `shown`. For a folder walk the last entry must be a folder,
// which `out.folder` then holds; otherwise the last entry is looked at but not
// opened, and may be missing. 0, an errno value or kEntryChanged.
int WalkPath(int start, const std::string& path, const std::string& shown, bool to_folder, WalkedPath& out);

// WalkPath's answer, not an errno value, when an entry kept changing while
// it was being followed (a link swapped for a file, say) every time the walk
// was tried; kEntryChangedText says so.
inline constexpr int kEntryChanged = -1;
inline constexpr const char* kEntryChangedText = "the entry changed while it was being followed";

// "user 1000 (alice)", or "user 1000" for a user with no name.
std::string DescribeUser(uid_t uid);

}  // namespace host::posix
