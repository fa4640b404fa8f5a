#pragma once

#include <sys/types.h>

#include <string>

#include "platform/file_system.h"

namespace platform {

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string folder) : folder_(std::move(folder)) {}

  std::string Folder() const override { return folder_; }
  std::optional<std::string> Find(std::string_view name) override;
  FileStatus Read(const std::string& name, std::string& contents) override;
  FileStatus Replace(const std::string& name, std::string_view contents) override;

 protected:
  // The steps of a save, one call each, so that tests can make any of them fail.
  // Each returns 0 or an errno value.
  virtual int CreateTemporary(const std::string& path, mode_t mode, int& fd);
  virtual int WriteAll(int fd, std::string_view data);
  virtual int Flush(int fd);
  virtual int RenameOver(const std::string& from, const std::string& to);

 private:
  std::string Path(const std::string& name) const;
  std::string folder_;
};

}  // namespace platform
