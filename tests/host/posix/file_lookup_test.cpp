// Finding the file: by name whatever its case, through folders that cannot
// be listed, renamed, deeper than PATH_MAX, or swapped for a link meanwhile.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/posix/path_walk.h"
#include "host/posix/posix_file_system.h"
#include "support/found_entry.h"
#include "support/posix_files.h"
#include "support/posix_test_machine.h"

namespace host::posix {
namespace {

using testing_support::AsNobody;
using testing_support::ReadAll;
using testing_support::TempFolder;

// Each row is asked for in upper and in lower case and must give the same answer: the spelling on
// disk, not the one asked for.
TEST(FileLookup, FindsTheFileByNameWhateverItsCase) {
  struct Case {
    const char* what;
    std::vector<std::string> files, folders;
    std::optional<std::string> found;
  };
  // Byte order puts capitals first: 'V' is 0x56 and 'v' 0x76, so VCRAFT.CFG comes before
  // vcraft.cfg. A file goes before a folder whatever the order, as the third row shows, where the
  // folder has the lower name. The rows with two spellings need a file system that tells case
  // apart.
  const Case cases[] = {
      {"another case, found by listing", {"Vcraft.Cfg"}, {}, "Vcraft.Cfg"},
      {"both spellings: the lowest in byte order", {"vcraft.cfg", "VCRAFT.CFG"}, {}, "VCRAFT.CFG"},
      {"a folder of the upper-case name does not hide the file", {"vcraft.cfg"}, {"VCRAFT.CFG"}, "vcraft.cfg"},
      {"a folder of another case does not hide it either", {"VCRAFT.CFG"}, {"Vcraft.cfg"}, "VCRAFT.CFG"},
      {"only a folder: found, to be refused when opened", {}, {"vcraft.cfg"}, "vcraft.cfg"},
      {"nothing of that name", {"OTHER.CFG"}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    for (const auto& name : c.files) folder.Write(name, "1");
    for (const auto& name : c.folders) ::mkdir((folder.Path() + "/" + name).c_str(), 0755);
    PosixFileSystem files(folder.Path());
    EXPECT_EQ(testing_support::FoundEntry(files, "VCRAFT.CFG"), c.found) << c.what;
    EXPECT_EQ(testing_support::FoundEntry(files, "vcraft.cfg"), c.found) << c.what;
  }
}

TEST(FileLookup, AFolderThatCanBeEnteredButNotListedStillHoldsTheFile) {
  // Root passes over the permission bits, so the lookup has to run as a user whom mode 0711 really
  // keeps from listing the folder.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  if (!kWalksUnlistableFolders) GTEST_SKIP() << "this build has neither O_PATH nor O_SEARCH: a folder is opened for reading";
  TempFolder folder;
  folder.Write("vcraft.cfg", "7,1,15,1,14,1\r\n");
  ::chmod((folder.Path() + "/vcraft.cfg").c_str(), 0666);
  ::chmod(folder.Path().c_str(), 0711);
  EXPECT_TRUE(AsNobody([&] {
    PosixFileSystem files(folder.Path());
    const auto found = testing_support::FoundEntry(files, "VCRAFT.CFG");
    // The && chain stops at the first failure, so found is dereferenced only once it is known to
    // hold a name.
    return found == "vcraft.cfg" && ReadAll(files, *found) == "7,1,15,1,14,1\r\n" &&
           files.Replace(*found, "1,2,3,4,5,6\r\n");  // in place: the folder is not writable
  }));
  ::chmod(folder.Path().c_str(), 0700);
  EXPECT_EQ(folder.Read("vcraft.cfg"), "1,2,3,4,5,6\r\n");
}

TEST(FileLookup, TheFolderIsTheOneHeldOpenEvenWhenRenamed) {
  TempFolder parent;
  const std::string first = parent.Path() + "/cv", moved = parent.Path() + "/cv-old";
  ASSERT_EQ(::mkdir(first.c_str(), 0755), 0);
  PosixFileSystem files(first);
  ASSERT_EQ(::rename(first.c_str(), moved.c_str()), 0);
  ASSERT_EQ(::mkdir(first.c_str(), 0755), 0);  // a new folder at the old path
  // The save must start from the folder opened by the constructor, not look up its path again, or
  // the record would land in the new folder that now has the old name.
  ASSERT_TRUE(files.Replace("vcraft.cfg", "new"));
  EXPECT_EQ(parent.Read("cv-old/vcraft.cfg"), "new");
  struct stat st {};
  EXPECT_NE(::stat((first + "/vcraft.cfg").c_str(), &st), 0);
  ::rmdir(first.c_str());
  ::unlink((moved + "/vcraft.cfg").c_str());
}

TEST(FileLookup, AFolderDeeperThanPathMaxWorks) {
  TempFolder top;
  // The working directory belongs to the whole process, so a child does the descending and the
  // test's own directory stays put. Its exit code, 2 to 7, tells which step failed.
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(top.Path().c_str()) != 0) ::_exit(2);
    // One name of 200 bytes is within the usual limit of 255, so only the whole path is too long:
    // 25 steps of 200 bytes and a slash make 5,025, past Linux's PATH_MAX of 4,096.
    const std::string step(200, 'd');
    for (int depth = 0; depth < 25; ++depth) {  // 5,000 bytes of path
      if (::mkdir(step.c_str(), 0755) != 0 || ::chdir(step.c_str()) != 0) ::_exit(3);
    }
    {
      int fd = ::open("VCRAFT.CFG", O_WRONLY | O_CREAT, 0644);
      if (fd < 0 || ::write(fd, "old", 3) != 3) ::_exit(4);
      ::close(fd);
      // Only a relative path can still name this folder, as the absolute one is too long for a
      // system call.
      PosixFileSystem files(".");
      if (testing_support::FoundEntry(files, "vcraft.cfg") != "VCRAFT.CFG" || ReadAll(files, "VCRAFT.CFG") != "old") {
        ::_exit(5);
      }
      if (!files.Replace("VCRAFT.CFG", "new") || ReadAll(files, "VCRAFT.CFG") != "new") ::_exit(6);
    }
    // Clean up from the bottom.
    ::unlink("VCRAFT.CFG");
    // Every level has the same name, so going up one and removing that name works at each depth,
    // provided the folder left behind is empty.
    for (int depth = 0; depth < 25; ++depth) {
      if (::chdir("..") != 0 || ::rmdir(step.c_str()) != 0) ::_exit(7);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The exit code means something only if the child ended by itself, not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FileLookup, ALinkSwappedForAFileWhileFollowedIsWalkedAgain) {
  // Another program keeps swapping a link and a regular file of the same
  // name, each put in place whole by a rename. Every save, read and opening
  // of the folder either works on what it found or says what stood there; the
  // system's "Invalid argument" of reading a link that is a link no more
  // never comes out.
  TempFolder folder;
  ASSERT_EQ(::mkdir((folder.Path() + "/real").c_str(), 0755), 0);
  folder.Write("real.cfg", "7,1,15,1,14,1\r\n");
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    const std::string base = folder.Path() + "/";
    // The new entry is made under a spare name and renamed over the old one, so a reader finds
    // either the link or the file, never a gap.
    auto put = [&](const std::string& name, const char* link_to) {
      const std::string fresh = base + "swap";
      if (link_to) {
        if (::symlink(link_to, fresh.c_str()) != 0) return;
      } else {
        ::close(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
      }
      ::rename(fresh.c_str(), (base + name).c_str());
    };
    while (!done) {
      put("VCRAFT.CFG", nullptr);
      put("VCRAFT.CFG", "real.cfg");
      put("sub", nullptr);
      put("sub", "real");
    }
  });
  const std::string invalid = std::strerror(EINVAL);
  int invalids = 0, walks = 0;
  std::string seen;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (; std::chrono::steady_clock::now() < until; ++walks) {
    PosixFileSystem files(folder.Path());
    // The save and the opening may fail here, since what they meet changes under them; only the
    // wording of the failure is checked.
    const pc::FileStatus saved = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
    std::unique_ptr<pc::InputFile> file;
    const pc::FileStatus opened = files.Open("VCRAFT.CFG", file);
    std::string folder_error;
    try {
      // While sub is a regular file the constructor may throw, and its message is then searched
      // like the other reasons.
      PosixFileSystem sub(folder.Path() + "/sub");
    } catch (const std::runtime_error& error) {
      folder_error = error.what();
    }
    for (const std::string& reason : {saved.reason, opened.reason, folder_error}) {
      if (reason.find(invalid) != std::string::npos) {
        ++invalids;
        seen = reason;
      }
    }
  }
  // The swapper loops until this is set, so it must come before the join, which would otherwise
  // never return.
  done = true;
  swapper.join();
  EXPECT_EQ(invalids, 0) << walks << " rounds; one said: " << seen;
  for (const std::string& name : folder.Entries()) {
    if (name != "real") ::unlink((folder.Path() + "/" + name).c_str());
  }
  ::rmdir((folder.Path() + "/real").c_str());
}

}  // namespace
}  // namespace host::posix
