#pragma once
// The extended attributes a new file takes over from the old one it
// replaces: security labels, access lists, the user's own.

#include <functional>
#include <string>

namespace host::posix {

// Sets the extended attribute `name` of `fd`, or removes it when `value` is
// null; 0 or an errno value.
using SetAttributeCall = std::function<int(int fd, const std::string& name, const std::string* value)>;

// Gives `to` every extended attribute of `from`, and none that `from` lacks
// of those that decide who may use the file; 0 or an errno value.
int CopyAttributes(int from, int to, const SetAttributeCall& set);

}  // namespace host::posix
