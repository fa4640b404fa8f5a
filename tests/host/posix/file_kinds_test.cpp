// Only a regular file is read or saved: never a FIFO, a folder, a device,
// a dangling link, or a file of a file system of the kernel's own.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/posix/posix_file_system.h"
#include "host/posix/pseudo_file_system.h"
#include "support/posix_files.h"
#include "support/posix_test_machine.h"

namespace host::posix {
namespace {

using testing_support::FaultyFileSystem;
using testing_support::kNewRecord;
using testing_support::kOldRecord;
using testing_support::OldFile;
using testing_support::ReadAll;
using testing_support::StatOf;
using testing_support::TempFolder;

TEST(FileKinds, OnlyARegularFileIsOpenedAndNothingWaits) {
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

TEST(FileKinds, OnlyARegularFileIsEverReplaced) {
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

TEST(FileKinds, NothingOnAFileSystemOfTheKernelsOwnIsSaved) {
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
    OldFile old(kOldRecord, hard_link);
    FaultyFileSystem files(old.folder.Path());
    files.pseudo_file_system = true;
    const pc::FileStatus status = files.Replace("VCRAFT.CFG", kNewRecord);
    EXPECT_EQ(status.error, pc::FileError::NotRegular) << hard_link;
    EXPECT_EQ(old.folder.Read("VCRAFT.CFG"), kOldRecord) << hard_link;
    EXPECT_EQ(StatOf(old.path).st_ino, old.inode);
    EXPECT_EQ(files.Replace("NEW.CFG", "1").error, pc::FileError::NotRegular);  // nor created there
  }
}

}  // namespace
}  // namespace host::posix
