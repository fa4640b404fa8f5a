#include "host/posix/entry_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "text/ascii.h"

namespace host::posix {

namespace {

bool SameButCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (text::AsciiLower(a[i]) != text::AsciiLower(b[i])) return false;
  }
  return true;
}

// How an entry stands: a regular file, something else, or nothing (a
// dangling link counts as something else).
enum class Kind { Missing, Regular, Other };

Kind KindOf(int dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, 0) == 0) return S_ISREG(st.st_mode) ? Kind::Regular : Kind::Other;
  if (errno == ENOENT && ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::Missing;
  return Kind::Other;
}

}  // namespace

std::optional<std::string> FindEntry(int dir, std::string_view name) {
  std::vector<std::string> regular, other;
  auto consider = [&](const std::string& entry) {
    if (std::find(regular.begin(), regular.end(), entry) != regular.end() ||
        std::find(other.begin(), other.end(), entry) != other.end()) {
      return;
    }
    switch (KindOf(dir, entry)) {
      case Kind::Regular: regular.push_back(entry); break;
      case Kind::Other: other.push_back(entry); break;
      case Kind::Missing: break;
    }
  };
  for (const std::string& candidate : {std::string(name), text::AsciiUpper(name), text::AsciiLower(name)}) {
    consider(candidate);
  }
  if (regular.empty()) {
    const int listed = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr) {
      while (const dirent* entry = ::readdir(listing)) {
        if (SameButCase(entry->d_name, name)) consider(entry->d_name);
      }
      ::closedir(listing);
    } else if (listed >= 0) {
      ::close(listed);
    }
  }
  const auto& found = regular.empty() ? other : regular;
  if (found.empty()) return std::nullopt;
  return *std::min_element(found.begin(), found.end());
}

}  // namespace host::posix
