#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/posix/disk_calls.h"
#include "host/posix/file_error.h"
#include "host/posix/file_lock.h"
#include "host/posix/pseudo_file_system.h"
#include "pc/file_system.h"

namespace host::posix {

// A folder of the real file system, held open from construction on. Every
// operation is relative to it, so the folder may be renamed or moved while the
// program runs, and a path of any depth works. Its calls that touch the disk
// (DiskCalls) are there for tests to make fail.
class PosixFileSystem : public pc::FileSystem, protected DiskCalls {
 public:
  // Opens `path` at once; pc::FolderUnusable, saying why, when that fails. `shown` is how
  // messages name it (by default `path`, or the current folder's path for ".").
  explicit PosixFileSystem(const std::string& path, std::string shown = {});
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  std::string Folder() const override { return shown_; }
  pc::FileStatus Find(std::string_view name, std::optional<std::string>& found) override;
  pc::FileStatus Open(const std::string& name, std::unique_ptr<pc::InputFile>& file) override;
  pc::FileStatus Replace(const std::string& name, std::string_view contents) override;
  std::string OutOfMemoryReason() const override { return OutOfMemoryText(); }

  // How long a read or a save waits for another program's lock on the file.
  static constexpr std::chrono::milliseconds kLockWait{5000};
  // The old contents of a file rewritten in place, kept to put them back on
  // failure, stay in memory up to this size and go to a temporary file above.
  static constexpr std::size_t kInMemoryBackup = 64 * 1024;

 protected:
  std::chrono::milliseconds lock_wait_ = kLockWait;
  const LockCalls* lock_calls_ = &kSystemLockCalls;
  // The clock the lock waits go by.
  SystemRetryClock system_clock_;
  save::RetryClock* lock_clock_ = &system_clock_;
  std::size_t in_memory_backup_ = kInMemoryBackup;

 private:
  pc::FileStatus Save(const std::string& name, std::string_view contents, bool& existed);
  // Whether the file system of `fd` is one of the kernel's own; Unknown, with
  // `error` set, where `fd` cannot be asked.
  FileSystemKind KindOf(int fd, int& error);
  // The same for a folder held for lookups, asked again through a descriptor
  // that reads it where that one cannot be.
  FileSystemKind FolderKindOf(int folder, int& error);

  int dir_ = -1;
  std::string shown_;
  // The first link on the way to the folder that belongs to neither the user
  // nor root, and its owner: nothing is saved through it.
  std::string foreign_link_;
  std::string foreign_owner_;
};

}  // namespace host::posix
