#pragma once
// A folder with nothing in it that takes nothing: for the fuzzers and the
// benchmarks, which must never reach a real file, whatever they make the
// program do.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pc/file_system.h"

namespace testing_support {

class NoFiles : public pc::FileSystem {
 public:
  std::string Folder() const override { return "(no folder)"; }
  pc::FileStatus Find(std::string_view, std::optional<std::string>& found) override {
    found.reset();
    return {};
  }
  pc::FileStatus Open(const std::string&, std::unique_ptr<pc::InputFile>&) override {
    return {pc::FileError::NotFound, pc::FileStep::Open, "No such file or directory"};
  }
  pc::FileStatus Replace(const std::string&, std::string_view) override {
    return {pc::FileError::Denied, pc::FileStep::Create, "Read-only file system"};
  }
  std::string OutOfMemoryReason() const override { return "Cannot allocate memory"; }
};

}  // namespace testing_support
