#pragma once
// The calls of a read or a save that touch the disk, one each, so that tests
// can make any of them fail. Each returns 0 or an errno value.

#include <sys/stat.h>
#include <sys/types.h>

#include "host/posix/posix_features.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace host::posix {

class DiskCalls {
 public:
  virtual ~DiskCalls() = default;

  virtual int OpenForReading(int dir, const std::string& name, int& fd);
  // Opens the file that `path` (an O_PATH descriptor, or -1 where the system
  // has none) stands for, for reading and writing. Through /proc the very
  // file is reopened; without it, by name, checked to be the same file as
  // `st`: EINVAL where it is not, MetALink's errors where a link stands there.
  virtual int ReopenForWriting(int path, int dir, const std::string& name, const struct stat& st, int& fd);
  // The status of the entry `name` of `dir` as the lookup by name sees it,
  // through a link or of the link itself.
  virtual int LookUp(int dir, const std::string& name, struct stat& st, bool follow);
  // A new file in `dir` for the contents of `name`: unnamed where the file
  // system allows it (`temporary` is then empty), else under a fresh name.
  virtual int CreateTemporary(int dir, const std::string& name, mode_t mode, int& fd, std::string& temporary);
  virtual std::string TemporaryName(const std::string& name);
  // A new file that is to take `name` in `dir` without a rename: unnamed
  // where the file system allows it (`unnamed` set; LinkUnnamed names it once
  // whole), else made under `name` itself, which must not exist yet.
  virtual int CreateUnderName(int dir, const std::string& name, mode_t mode, int& fd, bool& unnamed);
  // Gives the unnamed file `fd` a fresh name in `dir`, beside `name`.
  virtual int LinkTemporary(int fd, int dir, const std::string& name, std::string& temporary);
  virtual int WriteAll(int fd, std::string_view data, off_t offset, std::size_t& written);
  virtual int Flush(int fd);
  virtual int ChangeOwner(int fd, uid_t owner, gid_t group);
  // Sets the extended attribute `name` of `fd`, or removes it when `value`
  // is null.
  virtual int SetAttribute(int fd, const std::string& name, const std::string* value);
  virtual int RenameOver(int dir, const std::string& from, const std::string& to);
  virtual int Truncate(int fd, off_t length);
  virtual int SyncFolder(int dir);
  // An unnamed file in `folder` to keep a large file's old contents in while
  // it is rewritten in place. Every name a call here makes is noted for a
  // signal that ends the process to remove (leftover_name.h).
  virtual int CreateBackup(int folder, int& fd);
  // Whether `fd` is on a file system of the kernel's own: 0 with `pseudo`
  // set, or the errno value of a check that could not be made (see
  // pseudo_file_system.h).
  virtual int CheckFileSystem(int fd, bool& pseudo);

  // Cleared once an unnamed file could not be given a name (no /proc, say):
  // named temporary files from then on.
  bool unnamed_files_ = true;
};

inline bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True for a folder whose names may not be removed (chattr +a, or +i; chflags
// uappnd, uchg and their system forms): a named temporary file put there
// could never be taken away again. Always false where the system cannot tell.
bool KeepsEveryName(int dir);
inline constexpr bool kTellsFoldersThatKeepNames = VCRAFT_HAVE_STATX_ATTRIBUTES || VCRAFT_HAVE_ST_FLAGS;

// Names the unnamed file `fd` as `name` in `dir`: through /proc, else by
// descriptor, which needs a right that containers often lack. EOPNOTSUPP
// where the system has no unnamed files.
int LinkUnnamed(int fd, int dir, const std::string& name);

// Makes reads and writes of `fd` wait again, once it was opened without.
int ClearNonBlocking(int fd);

}  // namespace host::posix
