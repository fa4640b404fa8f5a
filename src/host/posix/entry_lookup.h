#pragma once
// Finding the entry of a folder whose name is another's but for ASCII case.

#include <optional>
#include <string>
#include <string_view>

namespace host::posix {

// The entry of `dir` whose name equals `name` but for case: by name first
// (as asked, upper, lower), which needs no right to list the folder, then by
// listing it. A regular file wins over anything else, and of several the
// lowest name in byte order.
std::optional<std::string> FindEntry(int dir, std::string_view name);

}  // namespace host::posix
