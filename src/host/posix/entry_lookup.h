#pragma once
// Finding the entry of a folder whose name is another's but for ASCII case.

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace host::posix {

// stat(2) of the entry `name` of `dir`, following a link or not: 0 or an
// errno value.
using EntryStat = std::function<int(int dir, const std::string& name, struct stat& st, bool follow)>;
int StatEntry(int dir, const std::string& name, struct stat& st, bool follow);

// The entry of `dir` whose name equals `name` but for case, in `found`: by
// name first (as asked, upper, lower), which needs no right to list the
// folder, then by listing it. A regular file wins over anything else, and of
// several the lowest name in byte order. 0, or the errno value of a lookup
// that failed for a reason other than "no such entry" (a folder that may
// not be listed is no failure: only its names as asked are seen).
int FindEntry(int dir, std::string_view name, std::optional<std::string>& found, const EntryStat& stat = StatEntry);

}  // namespace host::posix
