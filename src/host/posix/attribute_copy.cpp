#include "host/posix/attribute_copy.h"

#include "host/posix/posix_features.h"

#if VCRAFT_HAVE_LINUX_XATTR
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <vector>

namespace host::posix {

namespace {

// Reads a list or a value of extended attributes into `out`, growing it as
// needed; `get` returns the size or -1.
template <typename Get>
int ReadAttributeData(std::string& out, Get get) {
  for (;;) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return errno;
    out.resize(static_cast<std::size_t>(size));
    if (size == 0) return 0;
    const ssize_t n = get(out.data(), out.size());
    if (n >= 0) {
      out.resize(static_cast<std::size_t>(n));
      return 0;
    }
    if (errno != ERANGE) return errno;  // it grew meanwhile: ask again
  }
}

struct Attribute {
  std::string name, value;
};

// Every extended attribute of `fd`; none where the file system has none.
int ReadAttributes(int fd, std::vector<Attribute>& out) {
#if !VCRAFT_HAVE_LINUX_XATTR
  // Never asked for: a save of an existing file is then made in place.
  (void)fd, (void)out;
  return ENOTSUP;
#else
  std::string list;
  if (const int err = ReadAttributeData(list, [fd](char* b, std::size_t n) { return ::flistxattr(fd, b, n); })) {
    return err == ENOTSUP ? 0 : err;
  }
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = std::min(list.find('\0', at), list.size());
    Attribute attribute{list.substr(at, end - at), {}};
    at = end + 1;
    if (attribute.name.empty()) continue;
    const char* name = attribute.name.c_str();
    const int err =
        ReadAttributeData(attribute.value, [fd, name](char* b, std::size_t n) { return ::fgetxattr(fd, name, b, n); });
    if (err == ENODATA) continue;  // removed meanwhile
    if (err) return err;
    out.push_back(std::move(attribute));
  }
  return 0;
#endif
}

const Attribute* FindAttribute(const std::vector<Attribute>& attributes, const std::string& name) {
  for (const Attribute& attribute : attributes) {
    if (attribute.name == name) return &attribute;
  }
  return nullptr;
}

}  // namespace

int CopyAttributes(int from, int to, const SetAttributeCall& set) {
  std::vector<Attribute> old, fresh;
  if (const int err = ReadAttributes(from, old)) return err;
  if (const int err = ReadAttributes(to, fresh)) return err;
  for (const Attribute& attribute : old) {
    // Already so (a security label the system gave the new file, say): not
    // set again, as setting it may need a right that is not needed here.
    const Attribute* has = FindAttribute(fresh, attribute.name);
    if (has && has->value == attribute.value) continue;
    if (const int err = set(to, attribute.name, &attribute.value)) return err;
  }
  // An access list inherited from the folder's default, which the old file
  // did not have.
  const std::string acl = "system.posix_acl_access";
  if (FindAttribute(fresh, acl) && !FindAttribute(old, acl)) return set(to, acl, nullptr);
  return 0;
}

}  // namespace host::posix
