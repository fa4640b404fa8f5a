#pragma once
// The name a file system finds for `name`, for a test to compare; a lookup
// that failed comes back as its reason, which no expected name equals.

#include <optional>
#include <string>
#include <string_view>

#include "pc/file_system.h"

namespace testing_support {

inline std::optional<std::string> FoundEntry(pc::FileSystem& files, std::string_view name) {
  std::optional<std::string> found;
  if (const pc::FileStatus status = files.Find(name, found); !status) return "<lookup failed: " + status.reason + ">";
  return found;
}

}  // namespace testing_support
