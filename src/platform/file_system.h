#pragma once
// The folder that holds the configuration file. Names are matched without
// regard to case, as on the PC, so "VCRAFT.CFG" and "vcraft.cfg" are one file.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct FileStatus {
  int error = 0;             // errno of the failing step, 0 when all went well
  const char* step = "";     // what was being done: "open", "write", ...
  explicit operator bool() const { return error == 0; }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The folder, for messages.
  virtual std::string Folder() const = 0;
  // The entry of the folder whose name equals `name` but for case. Where
  // several do, the same one is found whatever the case asked for.
  virtual std::optional<std::string> Find(std::string_view name) = 0;
  virtual FileStatus Read(const std::string& name, std::string& contents) = 0;
  // Writes `contents` under `name` so that the old file stays whole until the
  // new one is complete and on disk; nothing is left behind on failure.
  virtual FileStatus Replace(const std::string& name, std::string_view contents) = 0;
};

}  // namespace platform
