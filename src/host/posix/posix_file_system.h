#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/posix/file_error.h"
#include "host/posix/file_lock.h"
#include "pc/file_system.h"

namespace host::posix {

struct WalkedPath;

// A folder of the real file system, held open from construction on. Every
// operation is relative to it, so the folder may be renamed or moved while the
// program runs, and a path of any depth works.
class PosixFileSystem : public pc::FileSystem {
 public:
  // Opens `path` at once; pc::FolderUnusable, saying why, when that fails. `shown` is how
  // messages name it (by default `path`, or the current folder's path for ".").
  explicit PosixFileSystem(const std::string& path, std::string shown = {});
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  std::string Folder() const override { return shown_; }
  std::optional<std::string> Find(std::string_view name) override;
  pc::FileStatus Open(const std::string& name, std::unique_ptr<pc::InputFile>& file) override;
  pc::FileStatus Replace(const std::string& name, std::string_view contents) override;
  std::string OutOfMemoryReason() const override { return OutOfMemoryText(); }

  // How long a read or a save waits for another program's lock on the file.
  static constexpr std::chrono::milliseconds kLockWait{5000};
  // The old contents of a file rewritten in place, kept to put them back on
  // failure, stay in memory up to this size and go to a temporary file above.
  static constexpr std::size_t kInMemoryBackup = 64 * 1024;

 protected:
  // The steps that touch the disk, one call each, so that tests can make any
  // of them fail. Each returns 0 or an errno value.
  virtual int OpenForReading(int dir, const std::string& name, int& fd);
  // A new file in `dir` for the contents of `name`: unnamed where the file
  // system allows it (`temporary` is then empty), else under a fresh name.
  virtual int CreateTemporary(int dir, const std::string& name, mode_t mode, int& fd, std::string& temporary);
  virtual std::string TemporaryName(const std::string& name);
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
  // it is rewritten in place (tried beside it, then in $TMPDIR, then /tmp).
  virtual int CreateBackup(int folder, int& fd);
  // True for a file system of the kernel's own (proc, sysfs, ...): its files
  // look regular, but writing them does things.
  virtual bool OnPseudoFileSystem(int fd);

  // Cleared once an unnamed file could not be given a name (no /proc, say):
  // named temporary files from then on.
  bool unnamed_files_ = true;
  std::chrono::milliseconds lock_wait_ = kLockWait;
  const LockCalls* lock_calls_ = &kSystemLockCalls;
  std::size_t in_memory_backup_ = kInMemoryBackup;

 private:
  pc::FileStatus Save(const std::string& name, std::string_view contents, bool& existed);
  // `old` is the old file open for reading and writing, or -1 when there is
  // none; `old_st` its status.
  pc::FileStatus ReplaceByRename(const WalkedPath& target, int old, const struct stat& old_st, std::string_view contents,
                             bool& in_place);
  pc::FileStatus RewriteInPlace(int fd, int dir, std::string_view contents);
  // A new file in a folder that keeps every name it is given (chattr +a):
  // written unnamed, and named `name` only once it is whole.
  pc::FileStatus CreateUnderItsName(int dir, const std::string& name, std::string_view contents);
  // Gives `to` every extended attribute of `from`, and none that `from` lacks
  // of those that decide who may use the file.
  int CopyAttributes(int from, int to);

  int dir_ = -1;
  std::string shown_;
  // The first link on the way to the folder that belongs to neither the user
  // nor root, and its owner: nothing is saved through it.
  std::string foreign_link_;
  std::string foreign_owner_;
};

}  // namespace host::posix
