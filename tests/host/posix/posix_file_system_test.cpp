// The file layer on the real file system: finding the file by name, reading
// only regular files, and saving so that the file stays what it was.

#include "host/posix/posix_file_system.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <linux/fs.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>

#include "host/posix/disk_calls.h"
#include "host/posix/file_lock.h"
#include "host/posix/path_walk.h"
#include "host/posix/pseudo_file_system.h"
#include "host/posix/rename_save.h"
#include "support/lock_of_another_process.h"
#include "support/found_entry.h"
#include "support/posix_child.h"
#include "support/posix_test_machine.h"

namespace host::posix {
namespace {

using testing_support::AppendOnlyFolder;
using testing_support::EndChild;
using testing_support::FaultyFileSystem;
using testing_support::LockOfAnotherProcess;
using testing_support::OtherLock;
using testing_support::TempFolder;
using testing_support::WithPrivateMounts;

constexpr uid_t kNobody = 65534;

std::string ReadAll(pc::FileSystem& files, const std::string& name) {
  std::unique_ptr<pc::InputFile> file;
  if (!files.Open(name, file)) return "<cannot open>";
  std::string text;
  char buffer[256];
  for (std::size_t n = 0; file->Read(buffer, sizeof buffer, n) && n > 0;) text.append(buffer, n);
  return text;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st;
}

// Runs `check` in a child process as the user nobody; true if it held.
bool AsNobody(const std::function<bool()>& check) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0) EndChild(2);
    EndChild(check() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(PosixFileSystem, FindsTheFileByNameWhateverItsCase) {
  struct Case {
    const char* what;
    std::vector<std::string> files, folders;
    std::optional<std::string> found;
  };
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

TEST(PosixFileSystem, AFolderThatCanBeEnteredButNotListedStillHoldsTheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  if (!kWalksUnlistableFolders) GTEST_SKIP() << "this build has neither O_PATH nor O_SEARCH: a folder is opened for reading";
  TempFolder folder;
  folder.Write("vcraft.cfg", "7,1,15,1,14,1\r\n");
  ::chmod((folder.Path() + "/vcraft.cfg").c_str(), 0666);
  ::chmod(folder.Path().c_str(), 0711);
  EXPECT_TRUE(AsNobody([&] {
    PosixFileSystem files(folder.Path());
    const auto found = testing_support::FoundEntry(files, "VCRAFT.CFG");
    return found == "vcraft.cfg" && ReadAll(files, *found) == "7,1,15,1,14,1\r\n" &&
           files.Replace(*found, "1,2,3,4,5,6\r\n");  // in place: the folder is not writable
  }));
  ::chmod(folder.Path().c_str(), 0700);
  EXPECT_EQ(folder.Read("vcraft.cfg"), "1,2,3,4,5,6\r\n");
}

TEST(PosixFileSystem, OnlyARegularFileIsOpenedAndNothingWaits) {
  TempFolder folder;
  ASSERT_EQ(::mkfifo((folder.Path() + "/fifo").c_str(), 0644), 0);  // no writer: an open would block
  ASSERT_EQ(::mkdir((folder.Path() + "/folder").c_str(), 0755), 0);
  // A device node of the test's own; without the right to make one that row is skipped.
  const bool device = MakeDevice(folder, "zero", 1, 5);
  ASSERT_EQ(::symlink("fifo", (folder.Path() + "/to-fifo").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (folder.Path() + "/dangling").c_str()), 0);
  folder.Write("real", "7,1");
  ASSERT_EQ(::symlink("real", (folder.Path() + "/to-real").c_str()), 0);
  PosixFileSystem files(folder.Path());
  for (const char* name : {"fifo", "folder", "zero", "to-fifo"}) {
    if (!device && std::string_view(name) == "zero") continue;
    std::unique_ptr<pc::InputFile> file;
    const pc::FileStatus status = files.Open(name, file);
    EXPECT_EQ(status.error, pc::FileError::NotRegular) << name;
    EXPECT_EQ(file, nullptr) << name;
  }
  std::unique_ptr<pc::InputFile> file;
  const pc::FileStatus dangling = files.Open("dangling", file);
  EXPECT_EQ(dangling.error, pc::FileError::NotFound);
  EXPECT_EQ(dangling.reason, std::strerror(ENOENT));
  EXPECT_EQ(ReadAll(files, "to-real"), "7,1");
  if (!device) GTEST_SKIP() << "the device row needs root to make a node of its own";
}

TEST(PosixFileSystem, ASaveKeepsModeOwnerAndLinksAndLeavesNothingBehind) {
  TempFolder folder;
  folder.Write("VCRAFT.CFG", "old");
  const std::string path = folder.Path() + "/VCRAFT.CFG";
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  }
  const struct stat before = StatOf(path);
  PosixFileSystem files(folder.Path());
  ASSERT_TRUE(files.Replace("VCRAFT.CFG", "new"));
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "new");
  const struct stat after = StatOf(path);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});

  // A new file takes the mode the umask gives.
  const mode_t mask = ::umask(027);
  ASSERT_TRUE(files.Replace("vcraft.cfg", "fresh"));
  ::umask(mask);
  EXPECT_EQ(StatOf(folder.Path() + "/vcraft.cfg").st_mode & 07777, 0640u);
}

TEST(PosixFileSystem, ASaveThroughALinkUpdatesItsTargetAndKeepsTheLink) {
  TempFolder folder, elsewhere;
  elsewhere.Write("real.cfg", "old");
  ASSERT_EQ(::symlink((elsewhere.Path() + "/real.cfg").c_str(), (folder.Path() + "/hop").c_str()), 0);
  ASSERT_EQ(::symlink("hop", (folder.Path() + "/VCRAFT.CFG").c_str()), 0);
  PosixFileSystem files(folder.Path());
  ASSERT_TRUE(files.Replace("VCRAFT.CFG", "new"));
  EXPECT_EQ(elsewhere.Read("real.cfg"), "new");
  EXPECT_TRUE(S_ISLNK(StatOf(folder.Path() + "/VCRAFT.CFG").st_mode));
  EXPECT_EQ(elsewhere.Entries(), std::vector<std::string>{"real.cfg"});
}

TEST(PosixFileSystem, OnlyARegularFileIsEverReplaced) {
  // What a link names when the save comes: a FIFO, a folder, a device, or
  // nothing any more. None is touched and none is created. The device is a
  // node of the test's own: a save that went wrong must not reach /dev.
  struct Case {
    const char* what;
    std::function<bool(const TempFolder&)> make;  // false: cannot be made here
    pc::FileError error;
  };
  const Case cases[] = {
      {"a FIFO", [](const TempFolder& f) { return ::mkfifo((f.Path() + "/target").c_str(), 0644) == 0; },
       pc::FileError::NotRegular},
      {"a folder", [](const TempFolder& f) { return ::mkdir((f.Path() + "/target").c_str(), 0755) == 0; },
       pc::FileError::NotRegular},
      {"a device", [](const TempFolder& f) { return MakeDevice(f, "target", 1, 3); }, pc::FileError::NotRegular},
      {"gone", [](const TempFolder&) { return true; }, pc::FileError::NotFound},
  };
  std::string not_made;
  for (const Case& c : cases) {
    TempFolder folder;
    ASSERT_EQ(::symlink("target", (folder.Path() + "/VCRAFT.CFG").c_str()), 0);
    if (!c.make(folder)) {
      not_made += std::string(" ") + c.what;
      continue;
    }
    const struct stat before = StatOf(folder.Path() + "/target");
    PosixFileSystem files(folder.Path());
    const pc::FileStatus status = files.Replace("VCRAFT.CFG", "new");
    EXPECT_FALSE(status) << c.what;
    EXPECT_EQ(status.error, c.error) << c.what;
    const struct stat after = StatOf(folder.Path() + "/target");
    EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
    EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
    EXPECT_EQ(after.st_rdev, before.st_rdev) << c.what;
    EXPECT_EQ(folder.Entries().size(), c.error == pc::FileError::NotFound ? 1u : 2u) << c.what;
  }
  if (!not_made.empty()) GTEST_SKIP() << "cannot be made here (device nodes need root):" << not_made;
}

TEST(PosixFileSystem, AFailedSaveLeavesTheOldFileWholeAndNoStrayFile) {
  struct Case {
    pc::FileStep step;
    int FaultyFileSystem::*fault;
    int error;
    pc::FileError kind;
  };
  const Case cases[] = {
      {pc::FileStep::Create, &FaultyFileSystem::fail_create, ENOSPC, pc::FileError::Full},
      {pc::FileStep::Write, &FaultyFileSystem::fail_write, EDQUOT, pc::FileError::Full},
      {pc::FileStep::Write, &FaultyFileSystem::fail_write, EFBIG, pc::FileError::TooLarge},
      {pc::FileStep::Flush, &FaultyFileSystem::fail_flush, EIO, pc::FileError::Device},
      {pc::FileStep::Owner, &FaultyFileSystem::fail_chown, EIO, pc::FileError::Device},
      {pc::FileStep::Rename, &FaultyFileSystem::fail_rename, EROFS, pc::FileError::Denied},
      {pc::FileStep::Rename, &FaultyFileSystem::fail_rename, ENOTDIR, pc::FileError::Other},
  };
  bool owner_rows_skipped = false;
  // A new file goes by a named or unnamed new one everywhere; an old one only
  // where the new file can be given its attributes.
  for (bool exists : {true, false}) {
    if (exists && !kReplacesWithNewFile) continue;
    for (bool unnamed : {true, false}) {
      for (const Case& c : cases) {
        TempFolder folder;
        if (exists) folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
        if (exists && ::geteuid() == 0) {
          ASSERT_EQ(::chown((folder.Path() + "/VCRAFT.CFG").c_str(), kNobody, kNobody), 0);
        }
        FaultyFileSystem files(folder.Path());
        files.no_unnamed_files = !unnamed;
        files.*c.fault = c.error;
        const pc::FileStatus status = files.Replace("VCRAFT.CFG", "0,0,0,0,0,0\r\n");
        if (c.step == pc::FileStep::Owner && (::geteuid() != 0 || !exists)) {  // no owner to give
          owner_rows_skipped = owner_rows_skipped || exists;
          continue;
        }
        // A build that cannot tell a folder that keeps its names makes a new
        // file under its own name: no rename.
        if (!exists && !kTellsFoldersThatKeepNames && c.step == pc::FileStep::Rename) continue;
        if (exists && (c.error == ENOSPC || c.error == EDQUOT)) {
          // No room for a second copy: the old file takes the record in place.
          EXPECT_TRUE(status) << std::strerror(c.error) << ": " << testing::PrintToString(status);
          EXPECT_EQ(folder.Read("VCRAFT.CFG"), "0,0,0,0,0,0\r\n") << std::strerror(c.error);
          EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"}) << std::strerror(c.error);
          continue;
        }
        EXPECT_EQ(status.error, c.kind) << std::strerror(c.error);
        EXPECT_EQ(status.reason, std::strerror(c.error));
        EXPECT_EQ(status.step, c.step);
        if (exists) {
          EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n") << static_cast<int>(c.step);
          EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"}) << static_cast<int>(c.step);
        } else {
          EXPECT_EQ(folder.Entries(), std::vector<std::string>{}) << static_cast<int>(c.step);
        }
      }
    }
  }
  if (owner_rows_skipped) GTEST_SKIP() << "the owner rows need root: without it no owner is given to fail";
}

// A hard link, an owner that may not be given, a mount point or another device
// at the rename: the file keeps its inode, so every link and mount sees the new
// contents.
struct CannotRename {
  const char* what;
  int FaultyFileSystem::*fault;
  int error;
  bool hard_link;
};

void ExpectRewrittenInPlace(const CannotRename& c) {
  TempFolder folder;
  folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\nand more that goes\r\n");
  const std::string path = folder.Path() + "/VCRAFT.CFG";
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  }
  if (c.hard_link) {
    ASSERT_EQ(::link(path.c_str(), (folder.Path() + "/other").c_str()), 0);
  }
  const ino_t inode = StatOf(path).st_ino;
  FaultyFileSystem files(folder.Path());
  if (c.fault) files.*c.fault = c.error;
  ASSERT_TRUE(files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n")) << c.what;
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "1,2,3,4,5,6\r\n") << c.what;
  EXPECT_EQ(StatOf(path).st_ino, inode) << c.what;
  if (c.hard_link) {
    EXPECT_EQ(folder.Read("other"), "1,2,3,4,5,6\r\n");
  }
  EXPECT_EQ(folder.Entries().size(), c.hard_link ? 2u : 1u) << c.what;
}

TEST(PosixFileSystem, WhereARenameCannotKeepTheFileItIsRewrittenInPlace) {
  const CannotRename cases[] = {
      {"a second hard link", nullptr, 0, true},
      {"a bind-mounted file", &FaultyFileSystem::fail_rename, EBUSY, false},
      {"another device", &FaultyFileSystem::fail_rename, EXDEV, false},
      // A full disk or quota, where the old file's own blocks take the record.
      {"no room for a new file", &FaultyFileSystem::fail_create, ENOSPC, false},
      {"no room for its contents", &FaultyFileSystem::fail_write, EDQUOT, false},
      {"room found missing only at the flush", &FaultyFileSystem::fail_flush, ENOSPC, false},
      {"no room to name the unnamed file", &FaultyFileSystem::fail_link, ENOSPC, false},
      {"no room for the new name", &FaultyFileSystem::fail_rename, ENOSPC, false},
  };
  for (const CannotRename& c : cases) {
    // A build that rewrites every old file in place writes no new one: a
    // write or a flush that fails fails the rewrite itself.
    const bool new_file_only = c.fault == &FaultyFileSystem::fail_write || c.fault == &FaultyFileSystem::fail_flush;
    if (new_file_only && !kReplacesWithNewFile) continue;
    ExpectRewrittenInPlace(c);
  }
}

TEST(PosixFileSystem, WhereTheOwnerCannotBeGivenTheFileIsRewrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user: else no owner is given to fail";
  ExpectRewrittenInPlace({"fchown refused", &FaultyFileSystem::fail_chown, EPERM, false});
}

TEST(PosixFileSystem, ABindMountedFileIsSavedInPlace) {
  // Common in containers: one file mounted over another. The rename way is
  // refused (EBUSY); the mounted file itself takes the new contents.
  TempFolder folder, source;
  folder.Write("VCRAFT.CFG", "not this one");
  source.Write("shared.cfg", "7,1,15,1,14,1\r\n");
  const pid_t child = ::fork();
  if (child == 0) {
    const std::string from = source.Path() + "/shared.cfg", to = folder.Path() + "/VCRAFT.CFG";
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      ::_exit(77);
    }
    PosixFileSystem files(folder.Path());
    ::_exit(files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n") ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "mounting is refused here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(source.Read("shared.cfg"), "1,2,3,4,5,6\r\n");
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "not this one");  // outside the mount, as it was
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
}

TEST(PosixFileSystem, AFailedRewriteInPlacePutsTheOldBytesBack) {
  struct Case {
    const char* what;
    int FaultyFileSystem::*fault;
    bool restore_fails;
    pc::FileStep step;
    pc::OldContents old;
  };
  const Case cases[] = {
      {"write", &FaultyFileSystem::fail_write, false, pc::FileStep::Write, pc::OldContents::Unchanged},
      {"truncate", &FaultyFileSystem::fail_truncate, false, pc::FileStep::Write, pc::OldContents::Unchanged},
      {"flush", &FaultyFileSystem::fail_flush, false, pc::FileStep::Flush, pc::OldContents::Unchanged},
      {"write, and the old bytes too", &FaultyFileSystem::fail_write, true, pc::FileStep::Write, pc::OldContents::Lost},
      {"flush, and again once they are back", &FaultyFileSystem::fail_flush, true, pc::FileStep::Flush,
       pc::OldContents::Unflushed},
  };
  // Old contents past the in-memory limit are kept in a temporary file: the
  // same promises hold, and that file is never left behind.
  for (bool on_disk : {false, true}) {
    const std::string old_text = on_disk ? std::string(200000, '7') + ",1,15,1,14,1\r\n" : "7,1,15,1,14,1\r\n";
    for (const Case& c : cases) {
      TempFolder folder;
      folder.Write("VCRAFT.CFG", old_text);
      ASSERT_EQ(::link((folder.Path() + "/VCRAFT.CFG").c_str(), (folder.Path() + "/other").c_str()), 0);
      FaultyFileSystem files(folder.Path());
      files.*c.fault = EIO;
      files.faults_persist = c.restore_fails;
      const pc::FileStatus status = files.Replace("VCRAFT.CFG", "100000,1,15,1,14,1\r\n");
      EXPECT_EQ(status.error, pc::FileError::Device) << c.what;
      EXPECT_EQ(status.step, c.step) << c.what;
      EXPECT_EQ(status.old, c.old) << c.what;
      if (c.old != pc::OldContents::Lost) {
        EXPECT_EQ(folder.Read("other"), old_text) << c.what << (on_disk ? ", kept on disk" : "");
      }
      EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"VCRAFT.CFG", "other"})) << c.what;
    }
  }
}

TEST(PosixFileSystem, AnAppendOnlyFolderGetsTheFileRewrittenInPlaceAndNoStrayName) {
  // The rename over the old file is refused there, and so is removing any
  // name made for the new one: nothing named may be made that fails.
  struct Case {
    const char* what;
    bool unnamed, exists;
    std::size_t size;  // of the old file: a large one is kept on disk meanwhile
  };
  const Case cases[] = {
      {"a small file", true, true, 15},
      {"a small file, no unnamed files", false, true, 15},
      {"a large file", true, true, 200000},
      {"a large file, no unnamed files", false, true, 200000},
      {"no file yet", true, false, 0},
      {"no file yet, no unnamed files", false, false, 0},
  };
  // A build that cannot tell such a folder makes no name there that must go
  // again either.
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string path = folder.Path() + "/VCRAFT.CFG";
    if (c.exists) folder.Write("VCRAFT.CFG", std::string(c.size - 13, '7') + ",1,15,1,14,1\r\n");
    const ino_t inode = StatOf(path).st_ino;
    AppendOnlyFolder append_only(folder.Path());
    if (!append_only.Set()) {
      GTEST_SKIP() << "chattr +a is refused here (needs root and a file system such as ext4 that has it)";
    }
    FaultyFileSystem files(folder.Path());
    files.no_unnamed_files = !c.unnamed;
    EXPECT_TRUE(files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n")) << c.what;
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), "1,2,3,4,5,6\r\n") << c.what;
    if (c.exists) {
      EXPECT_EQ(StatOf(path).st_ino, inode) << c.what;
    }
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"}) << c.what;
  }
}

TEST(PosixFileSystem, ANewFileThatFailsInAnAppendOnlyFolderLeavesNoOtherName) {
  // Made under its own name there, since no other name could be taken away:
  // a write that fails leaves at most that name, which held nothing before.
  struct Case {
    const char* what;
    int FaultyFileSystem::*fault;
    int error;
  };
  const Case cases[] = {
      {"the write", &FaultyFileSystem::fail_write, ENOSPC},
      {"the flush", &FaultyFileSystem::fail_flush, EIO},
  };
  for (bool unnamed : {true, false}) {
    for (const Case& c : cases) {
      TempFolder folder;
      AppendOnlyFolder append_only(folder.Path());
      if (!append_only.Set()) {
        GTEST_SKIP() << "chattr +a is refused here (needs root and a file system such as ext4 that has it)";
      }
      FaultyFileSystem files(folder.Path());
      files.no_unnamed_files = !unnamed;
      files.*c.fault = c.error;
      const pc::FileStatus status = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
      EXPECT_EQ(status.reason, std::strerror(c.error)) << c.what;
      EXPECT_EQ(status.old, pc::OldContents::None) << c.what;
      const auto entries = folder.Entries();
      EXPECT_TRUE(entries.empty() || entries == std::vector<std::string>{"VCRAFT.CFG"})
          << c.what << ": " << testing::PrintToString(entries);
    }
  }
}

TEST(PosixFileSystem, TwoSavesOfANewFileUnderItsOwnNameAtOnceLeaveOneRecordWhole) {
  // Both find no file and make it under its name: the one that comes second
  // waits for the first's lock, or finds its file made, and saves over it.
  // A build that cannot tell a folder that keeps its names does so
  // everywhere; any build does so in an append-only folder.
  const std::string records[] = {"31,15,31,15,31,15\r\n", "1,2,3,4,5,6\r\n"};
  for (bool append : {false, true}) {
    if (!append && kTellsFoldersThatKeepNames) continue;
    for (int round = 0; round < 60; ++round) {
      TempFolder folder;
      AppendOnlyFolder append_only(append ? folder.Path() : std::string("/nonexistent"));
      if (append && !append_only.Set()) {
        GTEST_SKIP() << "chattr +a is refused here (needs root and a file system such as ext4 that has it)";
      }
      int go[2];
      ASSERT_EQ(::pipe(go), 0);
      std::vector<pid_t> savers;
      for (const std::string& record : records) {
        const pid_t child = ::fork();
        if (child == 0) {
          FaultyFileSystem files(folder.Path());
          files.no_unnamed_files = true;
          char byte = 0;
          if (::read(go[0], &byte, 1) != 1) ::_exit(2);
          const pc::FileStatus status = files.Replace("VCRAFT.CFG", record);
          if (!status) std::fprintf(stderr, "save failed: %s\n", testing::PrintToString(status).c_str());
          ::_exit(status ? 0 : 1);
        }
        savers.push_back(child);
      }
      ASSERT_EQ(::write(go[1], "gg", 2), 2);
      ::close(go[0]);
      ::close(go[1]);
      for (pid_t saver : savers) {
        int status = 0;
        ASSERT_EQ(::waitpid(saver, &status, 0), saver);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed, round " << round;
      }
      const std::string last = folder.Read("VCRAFT.CFG");
      EXPECT_TRUE(last == records[0] || last == records[1]) << round << ": " << testing::PrintToString(last);
      EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"}) << round;
      if (HasFailure()) break;
    }
  }
}

TEST(PosixFileSystem, ARenameRefusedWithEpermRewritesInPlaceAndLeavesNothing) {
  // As in a folder of others with the sticky bit, or one that keeps its
  // names without saying so.
  for (bool unnamed : {true, false}) {
    TempFolder folder;
    folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
    const ino_t inode = StatOf(folder.Path() + "/VCRAFT.CFG").st_ino;
    FaultyFileSystem files(folder.Path());
    files.no_unnamed_files = !unnamed;
    files.fail_rename = EPERM;
    EXPECT_TRUE(files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n")) << unnamed;
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), "1,2,3,4,5,6\r\n");
    EXPECT_EQ(StatOf(folder.Path() + "/VCRAFT.CFG").st_ino, inode);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"}) << unnamed;
  }
}

TEST(PosixFileSystem, NoEntryOfAnyNameCanBlockASave) {
  TempFolder folder;
  folder.Write("VCRAFT.CFG", "old");
  folder.Write("VCRAFT.CFG.tmp-taken", "a killed save's leftover");
  FaultyFileSystem files(folder.Path());
  files.no_unnamed_files = true;
  files.temporary_names = {"VCRAFT.CFG.tmp-taken"};
  ASSERT_TRUE(files.Replace("VCRAFT.CFG", "new"));
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "new");
  EXPECT_EQ(folder.Read("VCRAFT.CFG.tmp-taken"), "a killed save's leftover");
  EXPECT_EQ(folder.Entries().size(), 2u);
}

TEST(PosixFileSystem, WhereAnUnnamedFileCannotBeNamedANamedOneServes) {
  // No /proc and no right to link by descriptor, as in some containers.
  TempFolder folder;
  folder.Write("VCRAFT.CFG", "old");
  FaultyFileSystem files(folder.Path());
  files.fail_link = EPERM;
  ASSERT_TRUE(files.Replace("VCRAFT.CFG", "new"));
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "new");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
}

TEST(PosixFileSystem, AFolderThatWillNotSyncAfterTheRenameIsOnlyAWarning) {
  // An old file is rewritten in place, and nothing renamed, where the new
  // file could not be given its attributes.
  for (bool exists : {true, false}) {
    if (exists && !kReplacesWithNewFile) continue;
    TempFolder folder;
    if (exists) folder.Write("VCRAFT.CFG", "old");
    FaultyFileSystem files(folder.Path());
    files.fail_sync = EIO;
    const pc::FileStatus status = files.Replace("VCRAFT.CFG", "new");
    EXPECT_TRUE(status) << exists;
    EXPECT_EQ(status.warning, std::strerror(EIO)) << exists;
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), "new");
  }
}

TEST(PosixFileSystem, TheFolderIsTheOneHeldOpenEvenWhenRenamed) {
  TempFolder parent;
  const std::string first = parent.Path() + "/cv", moved = parent.Path() + "/cv-old";
  ASSERT_EQ(::mkdir(first.c_str(), 0755), 0);
  PosixFileSystem files(first);
  ASSERT_EQ(::rename(first.c_str(), moved.c_str()), 0);
  ASSERT_EQ(::mkdir(first.c_str(), 0755), 0);  // a new folder at the old path
  ASSERT_TRUE(files.Replace("vcraft.cfg", "new"));
  EXPECT_EQ(parent.Read("cv-old/vcraft.cfg"), "new");
  struct stat st {};
  EXPECT_NE(::stat((first + "/vcraft.cfg").c_str(), &st), 0);
  ::rmdir(first.c_str());
  ::unlink((moved + "/vcraft.cfg").c_str());
}

TEST(PosixFileSystem, AFolderDeeperThanPathMaxWorks) {
  TempFolder top;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(top.Path().c_str()) != 0) ::_exit(2);
    const std::string step(200, 'd');
    for (int depth = 0; depth < 25; ++depth) {  // 5,000 bytes of path
      if (::mkdir(step.c_str(), 0755) != 0 || ::chdir(step.c_str()) != 0) ::_exit(3);
    }
    {
      int fd = ::open("VCRAFT.CFG", O_WRONLY | O_CREAT, 0644);
      if (fd < 0 || ::write(fd, "old", 3) != 3) ::_exit(4);
      ::close(fd);
      PosixFileSystem files(".");
      if (testing_support::FoundEntry(files, "vcraft.cfg") != "VCRAFT.CFG" || ReadAll(files, "VCRAFT.CFG") != "old") {
        ::_exit(5);
      }
      if (!files.Replace("VCRAFT.CFG", "new") || ReadAll(files, "VCRAFT.CFG") != "new") ::_exit(6);
    }
    // Clean up from the bottom.
    ::unlink("VCRAFT.CFG");
    for (int depth = 0; depth < 25; ++depth) {
      if (::chdir("..") != 0 || ::rmdir(step.c_str()) != 0) ::_exit(7);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PosixFileSystem, AnotherMembersGroupSharedFileKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // A 0660 file of root's, shared with nobody's group, in a folder nobody
  // may write to: nobody saves it, and it stays root's.
  TempFolder folder;
  folder.Write("VCRAFT.CFG", "old");
  const std::string path = folder.Path() + "/VCRAFT.CFG";
  ASSERT_EQ(::chown(path.c_str(), 0, kNobody), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
  ASSERT_EQ(::chown(folder.Path().c_str(), 0, kNobody), 0);
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0775), 0);
  EXPECT_TRUE(AsNobody([&] {
    PosixFileSystem files(folder.Path());
    return static_cast<bool>(files.Replace("VCRAFT.CFG", "new"));
  }));
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "new");
  EXPECT_EQ(StatOf(path).st_uid, 0u);
  EXPECT_EQ(StatOf(path).st_gid, kNobody);
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0660u);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
}

// Links and folders owned by others, as root makes them: the owner of a link
// is what decides whether a save may follow it.
constexpr uid_t kOtherUser = 1000;

void OwnLink(const std::string& path, uid_t owner) { ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path; }

TEST(PosixFileSystem, ASaveFollowsOnlyLinksOfTheUserOrRootOnEveryHop) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links to other users";
  struct Case {
    const char* what;
    std::function<void(const std::string& top)> make;  // VCRAFT.CFG leads to real.cfg
    const char* refused;                               // the link named, or null when saved
  };
  const Case cases[] = {
      {"the file's own link",
       [](const std::string& top) {
         ASSERT_EQ(::symlink("real.cfg", (top + "/VCRAFT.CFG").c_str()), 0);
         OwnLink(top + "/VCRAFT.CFG", kOtherUser);
       },
       "VCRAFT.CFG"},
      {"a later hop of a chain",
       [](const std::string& top) {
         ASSERT_EQ(::symlink("hop", (top + "/VCRAFT.CFG").c_str()), 0);
         ASSERT_EQ(::symlink(("sub/../real.cfg"), (top + "/hop").c_str()), 0);
         ASSERT_EQ(::mkdir((top + "/sub").c_str(), 0755), 0);
         OwnLink(top + "/hop", kNobody);
       },
       "hop"},
      {"a folder on the way",
       [](const std::string& top) {
         ASSERT_EQ(::mkdir((top + "/real").c_str(), 0755), 0);
         ASSERT_EQ(::rename((top + "/real.cfg").c_str(), (top + "/real/real.cfg").c_str()), 0);
         ASSERT_EQ(::symlink("real", (top + "/dir").c_str()), 0);
         OwnLink(top + "/dir", kOtherUser);
         ASSERT_EQ(::symlink("dir/real.cfg", (top + "/VCRAFT.CFG").c_str()), 0);
       },
       "dir"},
      {"an absolute link",
       [](const std::string& top) {
         ASSERT_EQ(::symlink((top + "/real.cfg").c_str(), (top + "/VCRAFT.CFG").c_str()), 0);
         OwnLink(top + "/VCRAFT.CFG", kOtherUser);
       },
       "VCRAFT.CFG"},
      {"root's own links, absolute and relative",
       [](const std::string& top) {
         ASSERT_EQ(::symlink((top + "/hop").c_str(), (top + "/VCRAFT.CFG").c_str()), 0);
         ASSERT_EQ(::symlink("real.cfg", (top + "/hop").c_str()), 0);
       },
       nullptr},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.Write("real.cfg", "7,1,15,1,14,1\r\n");
    c.make(folder.Path());
    const std::vector<std::string> before = folder.Entries();
    PosixFileSystem files(folder.Path());
    EXPECT_EQ(ReadAll(files, "VCRAFT.CFG"), "7,1,15,1,14,1\r\n") << c.what;  // reading may follow any link
    const pc::FileStatus status = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
    const std::string real = c.refused && std::string(c.refused) == "dir" ? "real/real.cfg" : "real.cfg";
    if (c.refused) {
      EXPECT_EQ(status.error, pc::FileError::ForeignLink) << c.what;
      EXPECT_EQ(status.link, folder.Path() + "/" + c.refused) << c.what;
      EXPECT_EQ(status.link_owner.rfind("user " + std::to_string(c.refused == std::string("hop") ? kNobody : kOtherUser), 0), 0u)
          << c.what << ": " << status.link_owner;
      EXPECT_EQ(folder.Read(real), "7,1,15,1,14,1\r\n") << c.what;
    } else {
      EXPECT_TRUE(status) << c.what;
      EXPECT_EQ(folder.Read(real), "1,2,3,4,5,6\r\n") << c.what;
    }
    EXPECT_EQ(folder.Entries(), before) << c.what;
    ::unlink((folder.Path() + "/real/real.cfg").c_str());
    ::rmdir((folder.Path() + "/real").c_str());
  }
}

TEST(PosixFileSystem, AnotherUserFollowsTheirOwnAndRootsLinksOnly) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempFolder folder;
  ASSERT_EQ(::chown(folder.Path().c_str(), kNobody, kNobody), 0);
  folder.Write("real.cfg", "7,1,15,1,14,1\r\n");
  ASSERT_EQ(::chown((folder.Path() + "/real.cfg").c_str(), kNobody, kNobody), 0);
  for (const auto& [owner, saved] : {std::pair{kNobody, true}, std::pair{uid_t{0}, true}, std::pair{kOtherUser, false}}) {
    ::unlink((folder.Path() + "/VCRAFT.CFG").c_str());
    ASSERT_EQ(::symlink("real.cfg", (folder.Path() + "/VCRAFT.CFG").c_str()), 0);
    OwnLink(folder.Path() + "/VCRAFT.CFG", owner);
    folder.Write("real.cfg", "7,1,15,1,14,1\r\n");
    EXPECT_TRUE(AsNobody([&] {
      PosixFileSystem files(folder.Path());
      const pc::FileStatus status = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
      return saved ? static_cast<bool>(status) : status.error == pc::FileError::ForeignLink;
    })) << "a link of user " << owner;
    EXPECT_EQ(folder.Read("real.cfg"), saved ? "1,2,3,4,5,6\r\n" : "7,1,15,1,14,1\r\n") << owner;
  }
}

TEST(PosixFileSystem, AFolderReachedThroughAnotherUsersLinkIsReadButNotSavedIn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links to other users";
  TempFolder top;
  ASSERT_EQ(::mkdir((top.Path() + "/real").c_str(), 0755), 0);
  top.Write("real/VCRAFT.CFG", "7,1,15,1,14,1\r\n");
  ASSERT_EQ(::symlink("real", (top.Path() + "/cv").c_str()), 0);
  ASSERT_EQ(::symlink("cv", (top.Path() + "/mine").c_str()), 0);
  OwnLink(top.Path() + "/cv", kOtherUser);
  {
    PosixFileSystem files(top.Path() + "/mine/");
    EXPECT_EQ(ReadAll(files, "VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
    const pc::FileStatus status = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
    EXPECT_EQ(status.error, pc::FileError::ForeignLink);
    EXPECT_EQ(status.link, top.Path() + "/cv");
    EXPECT_EQ(top.Read("real/VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
  }
  OwnLink(top.Path() + "/cv", 0);
  {
    PosixFileSystem files(top.Path() + "/mine/");
    EXPECT_TRUE(files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n"));
    EXPECT_EQ(top.Read("real/VCRAFT.CFG"), "1,2,3,4,5,6\r\n");
  }
  ::unlink((top.Path() + "/real/VCRAFT.CFG").c_str());
  ::rmdir((top.Path() + "/real").c_str());
}

TEST(PosixFileSystem, ALinkSwappedForAFileWhileFollowedIsWalkedAgain) {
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
    const pc::FileStatus saved = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
    std::unique_ptr<pc::InputFile> file;
    const pc::FileStatus opened = files.Open("VCRAFT.CFG", file);
    std::string folder_error;
    try {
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
  done = true;
  swapper.join();
  EXPECT_EQ(invalids, 0) << walks << " rounds; one said: " << seen;
  for (const std::string& name : folder.Entries()) {
    if (name != "real") ::unlink((folder.Path() + "/" + name).c_str());
  }
  ::rmdir((folder.Path() + "/real").c_str());
}

// Asks the real file-system check, which the faulty one overrides.
struct FileSystemKinds : PosixFileSystem {
  using PosixFileSystem::PosixFileSystem;
  bool Pseudo(const std::string& path) {
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    bool pseudo = false;
    if (fd >= 0) {
      EXPECT_EQ(CheckFileSystem(fd, pseudo), 0) << path;
    }
    if (fd >= 0) ::close(fd);
    return pseudo;
  }
};

TEST(PosixFileSystem, NothingOnAFileSystemOfTheKernelsOwnIsSaved) {
  TempFolder folder;
  FileSystemKinds kinds(folder.Path());
  folder.Write("plain", "1");
  EXPECT_FALSE(kinds.Pseudo(folder.Path() + "/plain"));
  // A build that cannot tell refuses nothing for it; the faulty file system
  // below still shows what is done with what it tells.
  if (kTellsPseudoFileSystems) {
    EXPECT_TRUE(kinds.Pseudo("/proc/self/status"));  // only looked at, never opened for writing
    struct stat sys {};
    if (::stat("/sys/kernel", &sys) == 0) {
      EXPECT_TRUE(kinds.Pseudo("/sys/kernel"));
    }
  } else {
    EXPECT_FALSE(kinds.Pseudo("/proc/self/status"));
  }
  // Such files are regular ones to fstat: on either way of saving, the
  // file-system check refuses them before anything is opened for writing.
  for (bool hard_link : {false, true}) {
    TempFolder here;
    here.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
    if (hard_link) {
      ASSERT_EQ(::link((here.Path() + "/VCRAFT.CFG").c_str(), (here.Path() + "/other").c_str()), 0);
    }
    const ino_t inode = StatOf(here.Path() + "/VCRAFT.CFG").st_ino;
    FaultyFileSystem files(here.Path());
    files.pseudo_file_system = true;
    const pc::FileStatus status = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
    EXPECT_EQ(status.error, pc::FileError::NotRegular) << hard_link;
    EXPECT_EQ(here.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n") << hard_link;
    EXPECT_EQ(StatOf(here.Path() + "/VCRAFT.CFG").st_ino, inode);
    EXPECT_EQ(files.Replace("NEW.CFG", "1").error, pc::FileError::NotRegular);  // nor created there
  }
}

TEST(PosixFileSystem, AFileTheUserMayNotWriteIsLeftAloneButRootWritesIt) {
  // The owner made it read-only and meant it; root passes the check, as on
  // any Unix tool.
  for (bool hard_link : {false, true}) {
    TempFolder folder;
    folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
    const std::string path = folder.Path() + "/VCRAFT.CFG";
    if (hard_link) {
      ASSERT_EQ(::link(path.c_str(), (folder.Path() + "/other").c_str()), 0);
    }
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const ino_t inode = StatOf(path).st_ino;
    auto refused = [&] {
      PosixFileSystem files(folder.Path());
      const pc::FileStatus status = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
      return status.error == pc::FileError::ReadOnly;
    };
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(folder.Path().c_str(), kNobody, kNobody), 0);
      ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
      EXPECT_TRUE(AsNobody(refused)) << hard_link;
    } else {
      EXPECT_TRUE(refused()) << hard_link;
    }
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n") << hard_link;
    EXPECT_EQ(StatOf(path).st_ino, inode);
    EXPECT_EQ(folder.Entries().size(), hard_link ? 2u : 1u);
    if (::geteuid() == 0) {
      PosixFileSystem files(folder.Path());
      EXPECT_TRUE(files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n")) << hard_link;
      EXPECT_EQ(folder.Read("VCRAFT.CFG"), "1,2,3,4,5,6\r\n");
      EXPECT_EQ(StatOf(path).st_mode & 07777, 0444u);
      EXPECT_EQ(StatOf(path).st_uid, kNobody);
    }
  }
}

// Takes an open-file-description lock on `path`, as another copy of the
// program would, until destroyed.
class HeldLock {
 public:
  HeldLock(const std::string& path, bool exclusive) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock lock {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }
  ~HeldLock() { Release(); }
  bool Held() const { return held_; }
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool held_ = false;
};

TEST(PosixFileSystem, ALockedFileIsWaitedForAndThenLeftAloneWithAReason) {
  for (bool hard_link : {false, true}) {
    TempFolder folder;
    folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
    const std::string path = folder.Path() + "/VCRAFT.CFG";
    if (hard_link) {
      ASSERT_EQ(::link(path.c_str(), (folder.Path() + "/other").c_str()), 0);
    }
    FaultyFileSystem files(folder.Path());
    files.LockWait(std::chrono::milliseconds(200));
    {
      HeldLock saving(path, true);  // another save in progress
      ASSERT_TRUE(saving.Held());
      const pc::FileStatus status = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
      EXPECT_EQ(status.error, pc::FileError::Locked) << hard_link;
      EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
      std::unique_ptr<pc::InputFile> file;
      EXPECT_EQ(files.Open("VCRAFT.CFG", file).error, pc::FileError::Locked) << hard_link;
    }
    {
      HeldLock reading(path, false);  // another copy reading it: reads share, a save waits
      ASSERT_TRUE(reading.Held());
      EXPECT_EQ(ReadAll(files, "VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
      EXPECT_EQ(files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n").error, pc::FileError::Locked) << hard_link;
    }
    EXPECT_EQ(folder.Entries().size(), hard_link ? 2u : 1u);

    // A save that comes while the lock is held goes on once it is let go.
    HeldLock saving(path, true);
    files.LockWait(std::chrono::seconds(60));
    pc::FileStatus status;
    std::thread save([&] { status = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a chance to go ahead wrongly
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
    saving.Release();
    save.join();
    EXPECT_TRUE(status) << hard_link;
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), "1,2,3,4,5,6\r\n");
  }
}

// Lock calls of a file system without open-file-description locks, or with
// no locks at all (some NFS and FUSE mounts).
int NoLocks(int, LockKind) { return ENOLCK; }
int InvalidLock(int, LockKind) { return EINVAL; }
int SystemFlock(int fd, LockKind kind) { return kSystemLockCalls.whole_file(fd, kind); }
constexpr LockCalls kFlockOnly{InvalidLock, SystemFlock};

TEST(PosixFileSystem, WithoutOpenFileDescriptionLocksFlockOrdersTheSaves) {
  TempFolder folder;
  folder.Write("VCRAFT.CFG", "1");
  const int held = ::open((folder.Path() + "/VCRAFT.CFG").c_str(), O_RDONLY | O_CLOEXEC);
  const int mine = ::open((folder.Path() + "/VCRAFT.CFG").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const auto soon = [] { return std::chrono::steady_clock::now() + std::chrono::milliseconds(100); };
  EXPECT_FALSE(LockFile(mine, LockKind::Shared, soon(), kFlockOnly));
  ::flock(held, LOCK_UN);
  EXPECT_TRUE(LockFile(mine, LockKind::Exclusive, soon(), kFlockOnly));
  EXPECT_NE(::flock(held, LOCK_SH | LOCK_NB), 0);
  UnlockFile(mine);
  EXPECT_EQ(::flock(held, LOCK_SH | LOCK_NB), 0);
  ::close(held);
  ::close(mine);
}

TEST(PosixFileSystem, ALockOfAnyKindThatAnotherProgramHoldsIsWaitedFor) {
  for (const auto& kind : testing_support::kOtherLocks) {
    for (bool hard_link : {false, true}) {
      TempFolder folder;
      folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
      const std::string path = folder.Path() + "/VCRAFT.CFG";
      if (hard_link) {
        ASSERT_EQ(::link(path.c_str(), (folder.Path() + "/other").c_str()), 0);
      }
      FaultyFileSystem files(folder.Path());
      files.LockWait(std::chrono::milliseconds(200));
      {
        LockOfAnotherProcess saving(path, kind.how, true);
        if (!saving.Held() && kind.how == OtherLock::FlockCommand) GTEST_SKIP() << "no flock command here (util-linux)";
        ASSERT_TRUE(saving.Held()) << kind.what;
        EXPECT_EQ(files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n").error, pc::FileError::Locked) << kind.what;
        std::unique_ptr<pc::InputFile> file;
        EXPECT_EQ(files.Open("VCRAFT.CFG", file).error, pc::FileError::Locked) << kind.what;
        EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n") << kind.what;
      }
      {
        LockOfAnotherProcess reading(path, kind.how, false);  // reads share it, a save waits
        ASSERT_TRUE(reading.Held()) << kind.what;
        EXPECT_EQ(ReadAll(files, "VCRAFT.CFG"), "7,1,15,1,14,1\r\n") << kind.what;
        EXPECT_EQ(files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n").error, pc::FileError::Locked) << kind.what;
      }
      files.LockWait(std::chrono::seconds(60));
      LockOfAnotherProcess saving(path, kind.how, true);
      ASSERT_TRUE(saving.Held());
      pc::FileStatus status;
      std::thread save([&] { status = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n"); });
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a chance to go ahead wrongly
      EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n") << kind.what;
      saving.Release();
      save.join();
      EXPECT_TRUE(status) << kind.what;
      EXPECT_EQ(folder.Read("VCRAFT.CFG"), "1,2,3,4,5,6\r\n") << kind.what;
      EXPECT_EQ(folder.Entries().size(), hard_link ? 2u : 1u) << kind.what;
    }
  }
}

// A folder on a file system where neither lock call works.
struct UnlockableFileSystem : FaultyFileSystem {
  explicit UnlockableFileSystem(const std::string& path, const LockCalls& calls) : FaultyFileSystem(path) {
    lock_calls_ = &calls;
  }
};

TEST(PosixFileSystem, WhereNoLockWorksTheFileIsUsedUnlockedAtOnce) {
  static constexpr LockCalls kNone{NoLocks, NoLocks}, kInvalid{InvalidLock, InvalidLock},
      kMixed{NoLocks, InvalidLock};
  for (const LockCalls* calls : {&kNone, &kInvalid, &kMixed}) {
    for (bool hard_link : {false, true}) {
      TempFolder folder;
      folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
      if (hard_link) {
        ASSERT_EQ(::link((folder.Path() + "/VCRAFT.CFG").c_str(), (folder.Path() + "/other").c_str()), 0);
      }
      UnlockableFileSystem files(folder.Path(), *calls);  // the wait of 5 s, as in use
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(ReadAll(files, "VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
      EXPECT_TRUE(files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n")) << hard_link;
      EXPECT_EQ(folder.Read("VCRAFT.CFG"), "1,2,3,4,5,6\r\n");
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "waited for a lock that cannot be";
    }
  }
}

TEST(PosixFileSystem, ConcurrentSavesAndReadsNeverMixOrCutARecord) {
  // Two savers of records of different lengths and a reader, all at once:
  // every read, and the file at the end, is one record whole.
  const std::string records[] = {"31,15,31,15,31,15\r\n", "1,2,3,4,5,6\r\n"};
  for (bool hard_link : {true, false}) {
    TempFolder folder;
    folder.Write("VCRAFT.CFG", records[0]);
    if (hard_link) {
      ASSERT_EQ(::link((folder.Path() + "/VCRAFT.CFG").c_str(), (folder.Path() + "/other").c_str()), 0);
    }
    std::vector<pid_t> savers;
    for (const std::string& record : records) {
      const pid_t child = ::fork();
      if (child == 0) {
        PosixFileSystem files(folder.Path());
        for (int i = 0; i < 300; ++i) {
          if (const pc::FileStatus status = files.Replace("VCRAFT.CFG", record); !status) {
            std::fprintf(stderr, "save failed: %s\n", testing::PrintToString(status).c_str());
            ::_exit(1);
          }
        }
        ::_exit(0);
      }
      savers.push_back(child);
    }
    PosixFileSystem files(folder.Path());
    int bad = 0, reads = 0;
    std::string seen;
    for (bool running = true; running && reads < 5000; ++reads) {
      const std::string text = ReadAll(files, "VCRAFT.CFG");
      if (text != records[0] && text != records[1]) {
        ++bad;
        seen = text;
      }
      running = false;
      for (pid_t saver : savers) running = running || ::waitpid(saver, nullptr, WNOHANG) == 0;
    }
    for (pid_t saver : savers) {
      int status = 0;
      if (::waitpid(saver, &status, 0) == saver) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
      }
    }
    EXPECT_EQ(bad, 0) << reads << " reads; one was " << testing::PrintToString(seen);
    const std::string last = folder.Read("VCRAFT.CFG");
    EXPECT_TRUE(last == records[0] || last == records[1]) << testing::PrintToString(last);
    EXPECT_EQ(folder.Entries().size(), hard_link ? 2u : 1u);
  }
}

TEST(PosixFileSystem, AHardLinkedFileOfAnySizeIsRewrittenInPlace) {
  TempFolder folder;
  const std::string path = folder.Path() + "/VCRAFT.CFG";
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{40} << 20), 0);  // sparse: 40 MiB of NUL bytes
    ASSERT_EQ(::pwrite(fd, "7,1,15,1,14,1\r\n", 15, off_t{40} << 20), 15);
    ::close(fd);
  }
  ASSERT_EQ(::link(path.c_str(), (folder.Path() + "/other").c_str()), 0);
  const ino_t inode = StatOf(path).st_ino;
  FaultyFileSystem files(folder.Path());
  // A flush that fails: the 40 MiB come back from the temporary file.
  files.fail_flush = EIO;
  const pc::FileStatus failed = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
  EXPECT_EQ(failed.step, pc::FileStep::Flush);
  EXPECT_EQ(failed.old, pc::OldContents::Unchanged);
  EXPECT_EQ(StatOf(path).st_size, (off_t{40} << 20) + 15);
  const std::string back = folder.Read("other");
  EXPECT_EQ(back.substr(back.size() - 15), "7,1,15,1,14,1\r\n");
  EXPECT_EQ(back.find_first_not_of('\0'), back.size() - 15);
  ASSERT_TRUE(files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n"));
  EXPECT_EQ(folder.Read("other"), "1,2,3,4,5,6\r\n");
  EXPECT_EQ(StatOf(path).st_ino, inode);
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"VCRAFT.CFG", "other"}));
}

// Fills the file system of `folder` to the last block with a file `name`.
// The names in `folder`, sorted.
std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void FillUp(const std::string& folder, const std::string& name) {
  const int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const std::string block(4096, 'x');
  while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
  }
  while (fd >= 0 && ::write(fd, block.data(), 1) > 0) {
  }
  if (fd >= 0) ::close(fd);
}

TEST(PosixFileSystem, ALargeFileOnAFullDiskIsKeptInTmpdirOrTmpWhileRewrittenInPlace) {
  // A hard-linked file larger than the in-memory limit on a disk with no room
  // for a copy of it: the copy of the old contents goes to $TMPDIR, else /tmp,
  // though the unnamed file beside it could be made and took some bytes first.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system of its own";
  struct Case {
    const char* what;
    const char* tmpdir;  // "full": the file's own full folder; "roomy": a folder with room; null: unset
    const char* tmp;     // what /tmp is: "full" or "roomy"
    bool saved;
  };
  const Case cases[] = {
      {"$TMPDIR has room", "roomy", "full", true},
      {"$TMPDIR is full too, /tmp has room", "full", "roomy", true},
      {"no $TMPDIR, /tmp has room", nullptr, "roomy", true},
      {"nowhere has room", "full", "full", false},
  };
  const std::string old_text = std::string(600000, '7') + ",1,15,1,14,1\r\n";
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string cv = folder.Path() + "/cv", roomy = "/tmp/roomy";  // the latter in a /tmp of its own
    ASSERT_EQ(::mkdir(cv.c_str(), 0755), 0);
    const auto said = WithPrivateMounts([&]() -> std::string {
      if (::mount("tmpfs", cv.c_str(), "tmpfs", 0, "size=1m") != 0) return "cannot mount a tmpfs";
      const int fd = ::open((cv + "/VCRAFT.CFG").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd < 0 || ::write(fd, old_text.data(), old_text.size()) != static_cast<ssize_t>(old_text.size())) {
        return "cannot write the old file";
      }
      ::close(fd);
      if (::link((cv + "/VCRAFT.CFG").c_str(), (cv + "/other").c_str()) != 0) return "cannot link";
      FillUp(cv, "filler");
      // Held before /tmp is mounted over, which hides the test's folder.
      PosixFileSystem files(cv);
      const int held = ::open(cv.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (c.tmpdir && std::string(c.tmpdir) == "full") ::setenv("TMPDIR", cv.c_str(), 1);
      if (c.tmpdir && std::string(c.tmpdir) == "roomy") ::setenv("TMPDIR", roomy.c_str(), 1);
      if (!c.tmpdir) ::unsetenv("TMPDIR");
      if (::mount("tmpfs", "/tmp", "tmpfs", 0, "size=1m") != 0 || ::mkdir(roomy.c_str(), 0755) != 0 ||
          ::mount("tmpfs", roomy.c_str(), "tmpfs", 0, "size=4m") != 0) {
        return "cannot mount a tmpfs on /tmp";
      }
      if (std::string(c.tmp) == "full") FillUp("/tmp", "filler");
      const pc::FileStatus status = files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n");
      std::string wrong;
      const std::string now = ReadAll(files, "other");
      if (c.saved && (!status || now != "1,2,3,4,5,6\r\n")) wrong += "not saved: " + testing::PrintToString(status);
      if (!c.saved && (status.error != pc::FileError::Full || now != old_text)) {
        wrong += "not refused as full with the old file kept: " + testing::PrintToString(status);
      }
      // Nothing left behind anywhere.
      for (const std::string& place : {cv, roomy, std::string("/tmp")}) {
        const int listed = place == cv ? ::dup(held) : ::open(place.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr) {
          while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name != "VCRAFT.CFG" && name != "other" && name != "filler" &&
                name != "roomy") {
              wrong += " left behind: " + place + "/" + name;
            }
          }
          ::closedir(dir);
        }
      }
      return wrong;
    });
    if (!said) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(*said, "") << c.what;
  }
}

TEST(PosixFileSystem, OnAFullDiskAFileIsRewrittenInPlaceWhereTheRecordFits) {
  // No room for a new file beside it, but the old file's own blocks take the
  // record; one that does not fit there either is refused, the file kept.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system of its own";
  const std::string old_text = "7,1,15,1,14,1\r\n";
  struct Case {
    const char* what;
    std::string record;
    bool saved;
  };
  const Case cases[] = {
      {"a record of the same size", "4,0,15,2,14,3\r\n", true},
      {"a shorter one", "1,2,3,4,5,6\r\n", true},
      {"one larger than the old file's blocks", std::string(70000, '9') + ",1,15,1,14,1\r\n", false},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string cv = folder.Path() + "/cv";
    ASSERT_EQ(::mkdir(cv.c_str(), 0755), 0);
    const auto said = WithPrivateMounts([&]() -> std::string {
      if (::mount("tmpfs", cv.c_str(), "tmpfs", 0, "size=256k") != 0) return "cannot mount a tmpfs";
      const int fd = ::open((cv + "/VCRAFT.CFG").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd < 0 || ::write(fd, old_text.data(), old_text.size()) != static_cast<ssize_t>(old_text.size())) {
        return "cannot write the old file";
      }
      ::close(fd);
      const ino_t inode = StatOf(cv + "/VCRAFT.CFG").st_ino;
      FillUp(cv, "filler");
      PosixFileSystem files(cv);
      const pc::FileStatus status = files.Replace("VCRAFT.CFG", c.record);
      std::string wrong;
      const std::string now = ReadAll(files, "VCRAFT.CFG");
      if (c.saved && (!status || now != c.record || StatOf(cv + "/VCRAFT.CFG").st_ino != inode)) {
        wrong += "not saved in place: " + testing::PrintToString(status);
      }
      if (!c.saved && (status.error != pc::FileError::Full || now != old_text)) {
        wrong += "not refused as full with the old file kept: " + testing::PrintToString(status);
      }
      if (const auto entries = EntriesOf(cv); entries != std::vector<std::string>{"VCRAFT.CFG", "filler"}) {
        wrong += " left: " + testing::PrintToString(entries);
      }
      return wrong;
    });
    if (!said) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(*said, "") << c.what;
  }
}

// The file's access list as getfacl shows it, or empty when it cannot be read.
std::string AccessList(const std::string& path) {
  std::string text;
  if (FILE* out = ::popen(("getfacl -cn '" + path + "' 2>/dev/null").c_str(), "r")) {
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
    ::pclose(out);
  }
  return text;
}

std::string Attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t n = ::lgetxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(n));
}

// Skips the test where the temporary folder's file system or tools cannot.
#define SKIP_WITHOUT_ATTRIBUTES(folder)                                                                   \
  do {                                                                                                    \
    (folder).Write("probe", "");                                                                          \
    const std::string probe = (folder).Path() + "/probe";                                                 \
    if (::setxattr(probe.c_str(), "user.probe", "1", 1, 0) != 0) GTEST_SKIP() << "no user.* attributes here"; \
    if (std::system(("setfacl -m u:1000:r '" + probe + "' 2>/dev/null").c_str()) != 0) {                    \
      GTEST_SKIP() << "no access lists here, or no setfacl (package acl)";                                \
    }                                                                                                     \
    ::unlink(probe.c_str());                                                                              \
  } while (0)

TEST(PosixFileSystem, ASaveKeepsExtendedAttributesAndTheAccessListAsTheyWere) {
  struct Case {
    const char* what;
    const char* file_acl;    // setfacl -m on the file, or null
    const char* folder_acl;  // setfacl -d -m on the folder, or null
  };
  const Case cases[] = {
      // The mask shows as the group bits: chmod with them must not widen group::r--.
      {"a named user and a mask wider than the group", "u:1000:rw,g::r,m::rw", nullptr},
      {"a named group, the folder with a default list too", "g:65534:rw,m::rw", "u:1000:rwx"},
      // A new file would take the folder's default list, which the old one had not.
      {"no list, but the folder has a default one", nullptr, "u:1000:rwx"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    SKIP_WITHOUT_ATTRIBUTES(folder);
    folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
    const std::string path = folder.Path() + "/VCRAFT.CFG";
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    if (c.file_acl) {
      ASSERT_EQ(std::system(("setfacl -m " + std::string(c.file_acl) + " '" + path + "'").c_str()), 0);
    }
    if (c.folder_acl) {
      ASSERT_EQ(std::system(("setfacl -d -m " + std::string(c.folder_acl) + " '" + folder.Path() + "'").c_str()), 0);
    }
    ASSERT_EQ(::setxattr(path.c_str(), "user.vcraft", "kept", 4, 0), 0);
    const std::string acl = AccessList(path);
    const mode_t mode = StatOf(path).st_mode;
    const ino_t inode = StatOf(path).st_ino;
    PosixFileSystem files(folder.Path());
    ASSERT_TRUE(files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n")) << c.what;
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), "1,2,3,4,5,6\r\n");
    // With no attribute API the file keeps them by being rewritten in place.
    if (kReplacesWithNewFile) {
      EXPECT_NE(StatOf(path).st_ino, inode) << c.what << ": the copying way was not taken";
    } else {
      EXPECT_EQ(StatOf(path).st_ino, inode) << c.what << ": not rewritten in place";
    }
    EXPECT_EQ(AccessList(path), acl) << c.what;
    EXPECT_EQ(StatOf(path).st_mode, mode) << c.what;
    EXPECT_EQ(Attribute(path, "user.vcraft"), "kept") << c.what;
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
  }
}

TEST(PosixFileSystem, WhereAnAttributeCannotBeCopiedTheFileIsRewrittenInPlace) {
  TempFolder folder;
  SKIP_WITHOUT_ATTRIBUTES(folder);
  folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
  const std::string path = folder.Path() + "/VCRAFT.CFG";
  ASSERT_EQ(::setxattr(path.c_str(), "user.vcraft", "kept", 4, 0), 0);
  const ino_t inode = StatOf(path).st_ino;
  FaultyFileSystem files(folder.Path());
  files.fail_attribute = ENOTSUP;  // a file system that takes fewer attributes than the old file has
  ASSERT_TRUE(files.Replace("VCRAFT.CFG", "1,2,3,4,5,6\r\n"));
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "1,2,3,4,5,6\r\n");
  EXPECT_EQ(StatOf(path).st_ino, inode);
  EXPECT_EQ(Attribute(path, "user.vcraft"), "kept");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});

  // For real: a security.* attribute that only an administrator may set.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set a security.* attribute and act as another user";
  if (::setxattr(path.c_str(), "security.vcraft", "label", 5, 0) != 0) GTEST_SKIP() << "no security.* attributes here";
  ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chown(folder.Path().c_str(), kNobody, kNobody), 0);
  EXPECT_TRUE(AsNobody([&] {
    PosixFileSystem mine(folder.Path());
    return static_cast<bool>(mine.Replace("VCRAFT.CFG", "7,1,15,1,14,1\r\n"));
  }));
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
  EXPECT_EQ(StatOf(path).st_ino, inode);
  EXPECT_EQ(Attribute(path, "security.vcraft"), "label");
  EXPECT_EQ(Attribute(path, "user.vcraft"), "kept");
}

}  // namespace
}  // namespace host::posix
