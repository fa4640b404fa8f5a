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
// dangling link, or one that loops, counts as something else).
enum class Kind { Missing, Regular, Other };

int KindOf(int dir, const std::string& name, const EntryStat& stat, Kind& kind) {
  struct stat st {};
  int err = stat(dir, name, st, true);
  if (err == 0) {
    kind = S_ISREG(st.st_mode) ? Kind::Regular : Kind::Other;
    return 0;
  }
  if (err == ELOOP) {
    kind = Kind::Other;
    return 0;
  }
  if (err != ENOENT) return err;
  err = stat(dir, name, st, false);
  kind = err == 0 ? Kind::Other : Kind::Missing;
  return err == ENOENT ? 0 : err;
}

}  // namespace

int StatEntry(int dir, const std::string& name, struct stat& st, bool follow) {
  return ::fstatat(dir, name.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int FindEntry(int dir, std::string_view name, std::optional<std::string>& found, const EntryStat& stat) {
  found.reset();
  std::vector<std::string> regular, other;
  auto consider = [&](const std::string& entry) {
    if (std::find(regular.begin(), regular.end(), entry) != regular.end() ||
        std::find(other.begin(), other.end(), entry) != other.end()) {
      return 0;
    }
    Kind kind = Kind::Missing;
    if (const int err = KindOf(dir, entry, stat, kind)) return err;
    if (kind == Kind::Regular) regular.push_back(entry);
    if (kind == Kind::Other) other.push_back(entry);
    return 0;
  };
  for (const std::string& candidate : {std::string(name), text::AsciiUpper(name), text::AsciiLower(name)}) {
    if (const int err = consider(candidate)) return err;
  }
  if (regular.empty()) {
    const int listed = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that may be entered but not listed holds its names as asked.
    if (listed < 0 && errno != EACCES) return errno;
    if (DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr) {
      int err = 0;
      for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr) {
          err = errno;
          break;
        }
        if (SameButCase(entry->d_name, name) && (err = consider(entry->d_name)) != 0) break;
      }
      ::closedir(listing);
      if (err) return err;
    } else if (listed >= 0) {
      const int err = errno;
      ::close(listed);
      return err;
    }
  }
  const auto& chosen = regular.empty() ? other : regular;
  if (!chosen.empty()) found = *std::min_element(chosen.begin(), chosen.end());
  return 0;
}

}  // namespace host::posix
