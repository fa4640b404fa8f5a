#include "platform/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/test_machine.h"

namespace platform {
namespace {

using testing_support::FaultyFileSystem;
using testing_support::TempFolder;

TEST(PosixFileSystem, FindsANameWhateverItsCase) {
  TempFolder folder;
  folder.Write("Vcraft.Cfg", "1");
  PosixFileSystem files(folder.Path());
  EXPECT_EQ(files.Find("VCRAFT.CFG"), "Vcraft.Cfg");
  EXPECT_EQ(files.Find("vcraft.cfg"), "Vcraft.Cfg");
  EXPECT_EQ(files.Find("OTHER.CFG"), std::nullopt);
}

TEST(PosixFileSystem, BothSpellingsFindTheSameFileWhenSeveralMatch) {
  TempFolder folder;
  folder.Write("vcraft.cfg", "lower");
  folder.Write("VCRAFT.CFG", "upper");
  PosixFileSystem files(folder.Path());
  EXPECT_EQ(files.Find("VCRAFT.CFG"), files.Find("vcraft.cfg"));
}

TEST(PosixFileSystem, ReplaceKeepsThePermissionsAndLeavesNothingBehind) {
  TempFolder folder;
  folder.Write("VCRAFT.CFG", "old");
  const std::string path = folder.Path() + "/VCRAFT.CFG";
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  PosixFileSystem files(folder.Path());
  ASSERT_TRUE(files.Replace("VCRAFT.CFG", "new"));
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "new");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
}

TEST(PosixFileSystem, ReplaceThroughALinkUpdatesTheTargetAndKeepsTheLink) {
  TempFolder folder;
  folder.Write("real.cfg", "old");
  ASSERT_EQ(::symlink("real.cfg", (folder.Path() + "/VCRAFT.CFG").c_str()), 0);
  PosixFileSystem files(folder.Path());
  ASSERT_TRUE(files.Replace("VCRAFT.CFG", "new"));
  EXPECT_EQ(folder.Read("real.cfg"), "new");
  struct stat st {};
  ASSERT_EQ(::lstat((folder.Path() + "/VCRAFT.CFG").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(PosixFileSystem, AFailedReplaceLeavesTheOldFileWholeAndNoStrayFile) {
  struct Case {
    const char* step;
    int FaultyFileSystem::*fault;
    int error;
  };
  const Case cases[] = {
      {"create", &FaultyFileSystem::fail_create, EACCES},
      {"write", &FaultyFileSystem::fail_write, ENOSPC},
      {"flush", &FaultyFileSystem::fail_flush, EIO},
      {"rename", &FaultyFileSystem::fail_rename, EXDEV},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
    FaultyFileSystem files(folder.Path());
    files.*c.fault = c.error;
    const FileStatus status = files.Replace("VCRAFT.CFG", "0,0,0,0,0,0\r\n");
    EXPECT_EQ(status.error, c.error) << c.step;
    EXPECT_STREQ(status.step, c.step);
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n") << c.step;
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"}) << c.step;
  }
}

TEST(PosixFileSystem, ReadReportsAFolderAndAnUnreadableFile) {
  TempFolder folder;
  ASSERT_EQ(::mkdir((folder.Path() + "/VCRAFT.CFG").c_str(), 0755), 0);
  PosixFileSystem files(folder.Path());
  std::string contents;
  EXPECT_EQ(files.Read("VCRAFT.CFG", contents).error, EISDIR);
  EXPECT_EQ(files.Read("MISSING", contents).error, ENOENT);
}

}  // namespace
}  // namespace platform
