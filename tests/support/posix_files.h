#pragma once
// What the POSIX file tests share: the file read back through the file
// layer, a look at an entry without following it, a check run as the user
// nobody, and the usual start of a save test: a folder with an old record in
// VCRAFT.CFG, hard-linked as "other" when asked.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "pc/file_system.h"
#include "support/posix_child.h"
#include "support/temp_folder.h"

namespace testing_support {

constexpr uid_t kNobody = 65534;
// A user that is neither root nor nobody, as root makes links of others.
constexpr uid_t kOtherUser = 1000;

inline const std::string kOldRecord = "7,1,15,1,14,1\r\n";
inline const std::string kNewRecord = "1,2,3,4,5,6\r\n";

inline std::string ReadAll(pc::FileSystem& files, const std::string& name) {
  std::unique_ptr<pc::InputFile> file;
  if (!files.Open(name, file)) return "<cannot open>";
  std::string text;
  char buffer[256];
  for (std::size_t n = 0; file->Read(buffer, sizeof buffer, n) && n > 0;) text.append(buffer, n);
  return text;
}

inline struct stat StatOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st;
}

// Runs `check` in a child process as the user nobody; true if it held.
inline bool AsNobody(const std::function<bool()>& check) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0) EndChild(2);
    EndChild(check() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A folder of its own holding VCRAFT.CFG with `text`, and "other", a second
// hard link to it, when `hard_link`.
struct OldFile {
  explicit OldFile(const std::string& text = kOldRecord, bool hard_link = false)
      : path(folder.Path() + "/VCRAFT.CFG") {
    folder.Write("VCRAFT.CFG", text);
    if (hard_link) {
      EXPECT_EQ(::link(path.c_str(), (folder.Path() + "/other").c_str()), 0) << path;
    }
    inode = StatOf(path).st_ino;
  }

  TempFolder folder;
  const std::string path;
  ino_t inode = 0;
};

}  // namespace testing_support
