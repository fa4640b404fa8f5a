// What a save keeps of the file and what it refuses to touch: its group and
// its set-id and sticky bits, its old bytes on disk rather than in memory,
// a device in its place, and the links on the way to it.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/posix/posix_file_system.h"
#include "support/found_entry.h"
#include "support/posix_test_machine.h"

namespace host::posix {
namespace {

using testing_support::TempFolder;

constexpr uid_t kNobody = 65534;
constexpr gid_t kSharedGroup = 1000;

struct stat StatOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st;
}

// Runs `check` in a child process as the user nobody, in `groups` besides
// nobody's own; true if it held.
bool AsNobody(const std::vector<gid_t>& groups, const std::function<bool()>& check) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0) {
      ::_exit(2);
    }
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SaveKeepsTheFile, AGroupOtherThanTheSaversOwnIsKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to other groups and act as another user";
  struct Case {
    const char* what;
    uid_t owner;
    gid_t group;
    bool as_nobody;  // else saved by root
  };
  const Case cases[] = {
      {"root's file in nogroup, saved by root", 0, kNobody, false},
      {"nobody's file in a group nobody is a member of, saved by nobody", kNobody, kSharedGroup, true},
  };
  for (const Case& c : cases) {
    for (bool hard_link : {false, true}) {
      TempFolder folder;
      folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
      const std::string path = folder.Path() + "/VCRAFT.CFG";
      ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
      ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
      ASSERT_EQ(::chown(folder.Path().c_str(), c.owner, c.group), 0);
      if (hard_link) {
        ASSERT_EQ(::link(path.c_str(), (folder.Path() + "/other").c_str()), 0);
      }
      auto save = [&] {
        PosixFileSystem files(folder.Path());
        return static_cast<bool>(files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n"));
      };
      EXPECT_TRUE(c.as_nobody ? AsNobody({kNobody, kSharedGroup}, save) : save()) << c.what;
      EXPECT_EQ(folder.Read("VCRAFT.CFG"), "1,2,3,4,5,6\r\n") << c.what;
      const struct stat after = StatOf(path);
      EXPECT_EQ(after.st_uid, c.owner) << c.what << (hard_link ? ", in place" : "");
      EXPECT_EQ(after.st_gid, c.group) << c.what << (hard_link ? ", in place" : "");
      EXPECT_EQ(after.st_mode & 07777, 0664u) << c.what;
      EXPECT_EQ(folder.Entries().size(), hard_link ? 2u : 1u) << c.what;
    }
  }
}

TEST(SaveKeepsTheFile, SetIdAndStickyBitsSurvive) {
  // Only where the saver may set them: root, or the owner in the file's
  // group. Either way of saving, the new file or the old one rewritten.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
  struct Saver {
    const char* what;
    uid_t owner;
    bool as_nobody;
  };
  const Saver savers[] = {
      {"root's own file", 0, false},
      {"nobody's file, saved by root", kNobody, false},  // the new file's owner is changed, then its mode
      {"nobody's file, saved by nobody", kNobody, true},
  };
  for (const Saver& s : savers) {
    for (const mode_t mode : {04664, 02664, 01664, 07775}) {
      for (bool hard_link : {false, true}) {
        TempFolder folder;
        folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
        const std::string path = folder.Path() + "/VCRAFT.CFG";
        ASSERT_EQ(::chown(path.c_str(), s.owner, s.owner), 0);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_EQ(::chown(folder.Path().c_str(), s.owner, s.owner), 0);
        if (hard_link) {
          ASSERT_EQ(::link(path.c_str(), (folder.Path() + "/other").c_str()), 0);
        }
        auto save = [&] {
          PosixFileSystem files(folder.Path());
          return static_cast<bool>(files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n"));
        };
        const std::string what = std::string(s.what) + (hard_link ? ", in place, " : ", renamed, ") + "mode 0" +
                                 std::to_string(mode >> 9) + std::to_string((mode >> 6) & 7) +
                                 std::to_string((mode >> 3) & 7) + std::to_string(mode & 7);
        EXPECT_TRUE(s.as_nobody ? AsNobody({kNobody}, save) : save()) << what;
        EXPECT_EQ(folder.Read("VCRAFT.CFG"), "1,2,3,4,5,6\r\n") << what;
        EXPECT_EQ(StatOf(path).st_mode & 07777, mode) << what;
        EXPECT_EQ(StatOf(path).st_uid, s.owner) << what;
      }
    }
  }
  {
    // A rewrite in place that fails puts the old bytes back, and the bits too.
    TempFolder folder;
    folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
    const std::string path = folder.Path() + "/VCRAFT.CFG";
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(path.c_str(), 06775), 0);
    ASSERT_EQ(::chown(folder.Path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::link(path.c_str(), (folder.Path() + "/other").c_str()), 0);
    EXPECT_TRUE(AsNobody({kNobody}, [&] {
      testing_support::FaultyFileSystem files(folder.Path());
      files.fail_flush = EIO;
      return files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n").old == pc::OldContents::Unchanged;
    }));
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
    EXPECT_EQ(StatOf(path).st_mode & 07777, 06775u) << "after a failed rewrite in place";
  }
  // A member of the group who rewrites root's set-id file does not keep it
  // set-id: the system clears the bits, and nothing gives them back.
  TempFolder folder;
  folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
  const std::string path = folder.Path() + "/VCRAFT.CFG";
  ASSERT_EQ(::chown(path.c_str(), 0, kSharedGroup), 0);
  ASSERT_EQ(::chmod(path.c_str(), 07775), 0);
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
  EXPECT_TRUE(AsNobody({kNobody, kSharedGroup}, [&] {
    PosixFileSystem files(folder.Path());
    return static_cast<bool>(files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n"));  // in place: root's folder
  }));
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "1,2,3,4,5,6\r\n");
  EXPECT_EQ(StatOf(path).st_mode & 07777, 01775u);
  EXPECT_EQ(StatOf(path).st_uid, 0u);
}

// The bytes of address space the process has mapped now.
[[maybe_unused]] std::size_t MappedBytes() {
  std::size_t pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%zu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

TEST(SaveKeepsTheFile, ALargeFileRewrittenInPlaceKeepsItsOldBytesOnDiskNotInMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under a limit of address space";
#else
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under a limit of address space";
#endif
#endif
  // 96 MiB of old contents, with 32 MiB of address space to spare: only a
  // temporary file can hold them while the file is rewritten.
  constexpr off_t kSize = off_t{96} << 20;
  TempFolder folder;
  const std::string path = folder.Path() + "/VCRAFT.CFG";
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, kSize), 0);  // sparse
    ASSERT_EQ(::pwrite(fd, "7,1,15,1,14,1\r\n", 15, kSize), 15);
    ::close(fd);
  }
  ASSERT_EQ(::link(path.c_str(), (folder.Path() + "/other").c_str()), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    testing_support::FaultyFileSystem files(folder.Path());
    files.fail_flush = EIO;  // the old bytes are put back from where they were kept
    const std::size_t limit = MappedBytes() + (std::size_t{32} << 20);
    const rlimit memory{limit, limit};
    if (::setrlimit(RLIMIT_AS, &memory) != 0) ::_exit(77);
    const pc::FileStatus failed = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
    if (failed.error != pc::FileError::Device || failed.old != pc::OldContents::Unchanged) {
      std::fprintf(stderr, "the failed save: %s\n", testing::PrintToString(failed).c_str());
      ::_exit(1);
    }
    const pc::FileStatus saved = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
    if (!saved) {
      std::fprintf(stderr, "the save: %s\n", testing::PrintToString(saved).c_str());
      ::_exit(2);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no limit of address space can be set here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the failed save did not put the old bytes back; 2: the save failed";
  EXPECT_EQ(folder.Read("other"), "1,2,3,4,5,6\r\n");
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"VCRAFT.CFG", "other"}));
#endif
}

TEST(SaveKeepsTheFile, ADeviceInTheFilesPlaceIsRefusedWithoutBeingOpened) {
  // The node is the test's own; the kernel tells of every open of it, so an
  // open that the refusal came too late to prevent shows.
  struct Case {
    const char* what;
    bool via_link;
  };
  for (const Case& c : {Case{"the device itself", false}, Case{"a link to it", true}}) {
    TempFolder folder;
    const std::string node = c.via_link ? "null" : "VCRAFT.CFG";
    if (!testing_support::MakeDevice(folder, node, 1, 3)) GTEST_SKIP() << "device nodes need root (CAP_MKNOD)";
    if (c.via_link) {
      ASSERT_EQ(::symlink("null", (folder.Path() + "/VCRAFT.CFG").c_str()), 0);
    }
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (folder.Path() + "/" + node).c_str(), IN_OPEN | IN_MODIFY), 0);
    {
      PosixFileSystem files(folder.Path());
      EXPECT_EQ(testing_support::FoundEntry(files, "vcraft.cfg"), "VCRAFT.CFG") << c.what;
      const pc::FileStatus status = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
      EXPECT_EQ(status.error, pc::FileError::NotRegular) << c.what;
      std::unique_ptr<pc::InputFile> file;
      EXPECT_EQ(files.Open("VCRAFT.CFG", file).error, pc::FileError::NotRegular) << c.what;
    }
    alignas(inotify_event) char events[4096];
    const ssize_t n = ::read(watch, events, sizeof events);
    EXPECT_TRUE(n < 0 && errno == EAGAIN) << c.what << ": the device was opened (" << n << " bytes of events)";
    ::close(watch);
    EXPECT_TRUE(S_ISCHR(StatOf(folder.Path() + "/" + node).st_mode)) << c.what;
    EXPECT_EQ(folder.Entries().size(), c.via_link ? 2u : 1u) << c.what;
  }
}

void OwnLink(const std::string& path, uid_t owner) { ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path; }

TEST(SaveKeepsTheFile, OfTwoForeignLinksOnTheWayTheFirstIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links to other users";
  // VCRAFT.CFG (user 1000) -> hop (nobody) -> real.cfg
  TempFolder folder;
  folder.Write("real.cfg", "7,1,15,1,14,1\r\n");
  ASSERT_EQ(::symlink("hop", (folder.Path() + "/VCRAFT.CFG").c_str()), 0);
  ASSERT_EQ(::symlink("real.cfg", (folder.Path() + "/hop").c_str()), 0);
  OwnLink(folder.Path() + "/VCRAFT.CFG", kSharedGroup);
  OwnLink(folder.Path() + "/hop", kNobody);
  PosixFileSystem files(folder.Path());
  const pc::FileStatus status = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
  EXPECT_EQ(status.error, pc::FileError::ForeignLink);
  EXPECT_EQ(status.link, folder.Path() + "/VCRAFT.CFG");
  EXPECT_EQ(status.link_owner.rfind("user 1000", 0), 0u) << status.link_owner;
  EXPECT_EQ(folder.Read("real.cfg"), "7,1,15,1,14,1\r\n");

  // The same two on the way to the folder itself.
  TempFolder top;
  ASSERT_EQ(::mkdir((top.Path() + "/cv").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("hop", (top.Path() + "/first").c_str()), 0);
  ASSERT_EQ(::symlink("cv", (top.Path() + "/hop").c_str()), 0);
  OwnLink(top.Path() + "/first", kSharedGroup);
  OwnLink(top.Path() + "/hop", kNobody);
  PosixFileSystem through(top.Path() + "/first");
  const pc::FileStatus refused = through.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
  EXPECT_EQ(refused.error, pc::FileError::ForeignLink);
  EXPECT_EQ(refused.link, top.Path() + "/first");
  EXPECT_EQ(refused.link_owner.rfind("user 1000", 0), 0u) << refused.link_owner;
  EXPECT_EQ(top.Entries(), (std::vector<std::string>{"cv", "first", "hop"}));
  ::rmdir((top.Path() + "/cv").c_str());
}

TEST(SaveKeepsTheFile, AChainOfTenOfTheUsersOwnLinksIsFollowed) {
  TempFolder folder;
  folder.Write("real.cfg", "7,1,15,1,14,1\r\n");
  std::string next = "real.cfg";
  for (int i = 9; i >= 1; --i) {
    const std::string link = "hop" + std::to_string(i);
    ASSERT_EQ(::symlink(next.c_str(), (folder.Path() + "/" + link).c_str()), 0);
    next = link;
  }
  ASSERT_EQ(::symlink(next.c_str(), (folder.Path() + "/VCRAFT.CFG").c_str()), 0);  // the tenth
  PosixFileSystem files(folder.Path());
  const pc::FileStatus status = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
  EXPECT_TRUE(status) << testing::PrintToString(status);
  EXPECT_EQ(folder.Read("real.cfg"), "1,2,3,4,5,6\r\n");
  EXPECT_TRUE(S_ISLNK(StatOf(folder.Path() + "/VCRAFT.CFG").st_mode));
  EXPECT_EQ(folder.Entries().size(), 11u);
}

}  // namespace
}  // namespace host::posix
