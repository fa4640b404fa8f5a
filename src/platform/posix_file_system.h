#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.h"

namespace platform {

// A folder of the real file system, held open from construction on. Every
// operation is relative to it, so the folder may be renamed or moved while the
// program runs, and a path of any depth works.
class PosixFileSystem : public FileSystem {
 public:
  // Opens `path` at once; std::system_error when that fails. `shown` is how
  // messages name it (by default `path`, or the current folder's path for ".").
  explicit PosixFileSystem(const std::string& path, std::string shown = {});
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  std::string Folder() const override { return shown_; }
  std::optional<std::string> Find(std::string_view name) override;
  FileStatus Open(const std::string& name, std::unique_ptr<InputFile>& file) override;
  FileStatus Replace(const std::string& name, std::string_view contents) override;

  // The old contents of a file rewritten in place are kept in memory to put
  // them back on failure; a larger file is not rewritten in place.
  static constexpr std::size_t kInPlaceLimit = 16 * 1024 * 1024;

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
  virtual int RenameOver(int dir, const std::string& from, const std::string& to);
  virtual int Truncate(int fd, off_t length);
  virtual int SyncFolder(int dir);

 private:
  class Target;
  // Follows `target.name` from `target`'s folder through any links.
  static int ResolveLinks(Target& target);
  FileStatus ReplaceByRename(const Target& target, std::string_view contents, bool& in_place);
  FileStatus RewriteInPlace(const Target& target, std::string_view contents);

  int dir_ = -1;
  std::string shown_;

 protected:
  // Cleared once an unnamed file could not be given a name (no /proc, say):
  // named temporary files from then on.
  bool unnamed_files_ = true;
};

}  // namespace platform
