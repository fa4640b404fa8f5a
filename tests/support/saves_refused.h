#pragma once
// The folder's files as they are, but every save is refused: another program
// keeps the file locked.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pc/file_system.h"

namespace testing_support {

class SavesRefused : public pc::FileSystem {
 public:
  explicit SavesRefused(pc::FileSystem& files) : files_(files) {}
  std::string Folder() const override { return files_.Folder(); }
  pc::FileStatus Find(std::string_view name, std::optional<std::string>& found) override {
    return files_.Find(name, found);
  }
  pc::FileStatus Open(const std::string& name, std::unique_ptr<pc::InputFile>& file) override {
    return files_.Open(name, file);
  }
  pc::FileStatus Replace(const std::string&, std::string_view) override {
    return {pc::FileError::Locked, pc::FileStep::Open};
  }
  std::string OutOfMemoryReason() const override { return files_.OutOfMemoryReason(); }

 private:
  pc::FileSystem& files_;
};

}  // namespace testing_support
