#pragma once
// A folder with nothing in it that takes nothing: for the fuzzers and the
// benchmarks, which must never reach a real file, whatever they make the
// program do.

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace testing_support {

class NoFiles : public platform::FileSystem {
 public:
  std::string Folder() const override { return "(no folder)"; }
  std::optional<std::string> Find(std::string_view) override { return std::nullopt; }
  platform::FileStatus Open(const std::string&, std::unique_ptr<platform::InputFile>&) override {
    return {ENOENT, platform::FileStep::Open};
  }
  platform::FileStatus Replace(const std::string&, std::string_view) override {
    return {EROFS, platform::FileStep::Create};
  }
};

}  // namespace testing_support
