#include "host/posix/path_walk.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <vector>

namespace host::posix {

namespace {

// The entries of a path; a path that ends in "/" names a folder, so it ends
// in ".".
std::deque<std::string> Split(const std::string& path) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.emplace_back(path, start, slash - start);
    start = slash + 1;
  }
  if (!path.empty() && path.back() == '/') parts.emplace_back(".");
  return parts;
}

std::string Join(const std::string& where, const std::string& name) {
  if (where.empty()) return name;
  return where.back() == '/' ? where + name : where + "/" + name;
}

int ReadLink(int dir, const std::string& name, off_t size_hint, std::string& text) {
  text.assign(static_cast<std::size_t>(std::max<off_t>(size_hint, 255)) + 1, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(dir, name.c_str(), text.data(), text.size());
    // No link there any more, though there was one a moment ago.
    if (n < 0) return errno == EINVAL || errno == ENOENT ? kEntryChanged : errno;
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      return text.empty() ? ENOENT : 0;
    }
    text.resize(text.size() * 2);
  }
}

int WalkOnce(int start, const std::string& path, const std::string& shown, bool to_folder, WalkedPath& out) {
  out.start = start;
  out.folder.Reset();
  out.exists = false;
  out.via_link = false;
  out.foreign_link.clear();
  const uid_t me = ::geteuid();
  std::deque<std::string> parts = Split(path);
  std::string where = shown;
  auto move_to = [&](int next) {
    if (next < 0) return errno;
    out.folder.Reset(next);
    return 0;
  };
  auto from_root = [&] {
    where.assign(1, '/');
    return move_to(::open("/", kOpenForLookups));
  };
  if (path.empty()) return ENOENT;
  if (path.front() == '/') {
    if (const int err = from_root()) return err;
  }
  int links = 0;
  while (!parts.empty()) {
    const std::string part = std::move(parts.front());
    parts.pop_front();
    const bool last = parts.empty() && !to_folder;
    if (part == "." || part == "..") {
      if (last) {
        // The entry is a folder.
        out.name = part;
        out.exists = true;
        out.st = {};
        out.st.st_mode = S_IFDIR;
        return 0;
      }
      if (part == "..") {
        if (const int err = move_to(::openat(out.Folder(), "..", kOpenForLookups))) return err;
        where = Join(where, "..");
      }
      continue;
    }
    struct stat st {};
    if (::fstatat(out.Folder(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT && last) {
        out.name = part;
        return 0;
      }
      return errno;
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > 40) return ELOOP;
      out.via_link = true;
      if (st.st_uid != me && st.st_uid != 0 && out.foreign_link.empty()) {
        out.foreign_link = Join(where, part);
        out.foreign_owner = st.st_uid;
      }
      std::string text;
      if (const int err = ReadLink(out.Folder(), part, st.st_size, text)) return err;
      std::deque<std::string> more = Split(text);
      parts.insert(parts.begin(), more.begin(), more.end());
      if (text.front() == '/') {
        if (const int err = from_root()) return err;
      }
      continue;
    }
    if (last) {
      out.name = part;
      out.exists = true;
      out.st = st;
      return 0;
    }
    // A folder on the way; O_NOFOLLOW, should it have become a link since.
    if (const int err = move_to(::openat(out.Folder(), part.c_str(), kOpenForLookups | O_NOFOLLOW))) {
      const bool changed = S_ISDIR(st.st_mode) && (err == ENOTDIR || MetALink(err) || err == ENOENT);
      return changed ? kEntryChanged : err;
    }
    where = Join(where, part);
  }
  if (to_folder && out.folder.Get() < 0) {
    // The path named the starting folder itself.
    if (const int err = move_to(::openat(start, ".", kOpenForLookups))) return err;
  }
  return 0;
}

}  // namespace

int WalkPath(int start, const std::string& path, const std::string& shown, bool to_folder, WalkedPath& out) {
  // Another program may be swapping entries on the way: from the start
  // again, a few times, each time from what stands there then.
  int err = 0;
  for (int tries = 0; tries < 8; ++tries) {
    err = WalkOnce(start, path, shown, to_folder, out);
    if (err != kEntryChanged) break;
  }
  return err;
}

std::string DescribeUser(uid_t uid) {
  std::string text = "user " + std::to_string(uid);
  std::vector<char> buffer(16384);
  passwd entry {};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
      *found->pw_name) {
    text += " (" + std::string(found->pw_name) + ")";
  }
  return text;
}

}  // namespace host::posix
