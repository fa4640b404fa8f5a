// Saving by a new file renamed over the old one: the file keeps its mode,
// owner and links, a failed save leaves the old file whole, and no name
// made for the new file is left behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "host/posix/disk_calls.h"
#include "host/posix/posix_file_system.h"
#include "host/posix/rename_save.h"
#include "support/posix_files.h"
#include "support/posix_test_machine.h"

namespace host::posix {
namespace {

using testing_support::AsNobody;
using testing_support::FaultyFileSystem;
using testing_support::kNobody;
using testing_support::StatOf;
using testing_support::TempFolder;

TEST(RenameSave, ASaveKeepsModeOwnerAndLinksAndLeavesNothingBehind) {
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

TEST(RenameSave, ASaveThroughALinkUpdatesItsTargetAndKeepsTheLink) {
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

TEST(RenameSave, AFailedSaveLeavesTheOldFileWholeAndNoStrayFile) {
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

TEST(RenameSave, NoEntryOfAnyNameCanBlockASave) {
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

TEST(RenameSave, WhereAnUnnamedFileCannotBeNamedANamedOneServes) {
  // No /proc and no right to link by descriptor, as in some containers.
  TempFolder folder;
  folder.Write("VCRAFT.CFG", "old");
  FaultyFileSystem files(folder.Path());
  files.fail_link = EPERM;
  ASSERT_TRUE(files.Replace("VCRAFT.CFG", "new"));
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "new");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
}

TEST(RenameSave, AFolderThatWillNotSyncAfterTheRenameIsOnlyAWarning) {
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

TEST(RenameSave, AnotherMembersGroupSharedFileKeepsItsOwner) {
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

}  // namespace
}  // namespace host::posix
