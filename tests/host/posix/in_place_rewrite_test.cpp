// Where a rename cannot keep the file (hard links, mounts, full disks,
// append-only folders, owners that cannot be given), the old file is
// rewritten in place, and a rewrite that fails puts the old bytes back.

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/posix/posix_file_system.h"
#include "host/posix/rename_save.h"
#include "support/posix_child.h"
#include "support/posix_files.h"
#include "support/posix_test_machine.h"

namespace host::posix {
namespace {

using testing_support::AppendOnlyFolder;
using testing_support::EntriesOf;
using testing_support::FaultyFileSystem;
using testing_support::kNobody;
using testing_support::kNewRecord;
using testing_support::kOldRecord;
using testing_support::OldFile;
using testing_support::ReadAll;
using testing_support::StatOf;
using testing_support::TempFolder;
using testing_support::WithPrivateMounts;

// A hard link, an owner that may not be given, a mount point or another device
// at the rename: the file keeps its inode, so every link and mount sees the new
// contents.
struct CannotRename {
  const char* what;
  int FaultyFileSystem::*fault;
  int error;
  bool hard_link;
  bool needs_root = false;  // to give the file an owner that can fail
};

void ExpectRewrittenInPlace(const CannotRename& c) {
  // Longer than the record: what is left of the old bytes must go.
  OldFile old(kOldRecord + "and more that goes\r\n", c.hard_link);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(old.path.c_str(), kNobody, kNobody), 0);
  }
  FaultyFileSystem files(old.folder.Path());
  if (c.fault) files.*c.fault = c.error;
  ASSERT_TRUE(files.Replace("VCRAFT.CFG", kNewRecord)) << c.what;
  EXPECT_EQ(old.folder.Read("VCRAFT.CFG"), kNewRecord) << c.what;
  EXPECT_EQ(StatOf(old.path).st_ino, old.inode) << c.what;
  if (c.hard_link) {
    EXPECT_EQ(old.folder.Read("other"), kNewRecord);
  }
  EXPECT_EQ(old.folder.Entries().size(), c.hard_link ? 2u : 1u) << c.what;
}

TEST(InPlaceRewrite, WhereARenameOrAnOwnerCannotKeepTheFileItIsRewrittenInPlace) {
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
      {"fchown refused", &FaultyFileSystem::fail_chown, EPERM, false, true},
  };
  bool owner_row_skipped = false;
  for (const CannotRename& c : cases) {
    if (c.needs_root && ::geteuid() != 0) {
      owner_row_skipped = true;
      continue;
    }
    // A build that rewrites every old file in place writes no new one: a
    // write or a flush that fails fails the rewrite itself.
    const bool new_file_only = c.fault == &FaultyFileSystem::fail_write || c.fault == &FaultyFileSystem::fail_flush;
    if (new_file_only && !kReplacesWithNewFile) continue;
    ExpectRewrittenInPlace(c);
  }
  if (owner_row_skipped) {
    GTEST_SKIP() << "the fchown row needs root to give the file to another user: else no owner is given to fail";
  }
}

TEST(InPlaceRewrite, ABindMountedFileIsSavedInPlace) {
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

TEST(InPlaceRewrite, AFailedRewriteInPlacePutsTheOldBytesBack) {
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
    const std::string old_text = on_disk ? std::string(200000, '7') + ",1,15,1,14,1\r\n" : kOldRecord;
    for (const Case& c : cases) {
      OldFile old(old_text, true);
      const TempFolder& folder = old.folder;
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

TEST(InPlaceRewrite, AnAppendOnlyFolderGetsTheFileRewrittenInPlaceAndNoStrayName) {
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

TEST(InPlaceRewrite, ANewFileThatFailsInAnAppendOnlyFolderLeavesNoOtherName) {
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

TEST(InPlaceRewrite, ARenameRefusedWithEpermRewritesInPlaceAndLeavesNothing) {
  // As in a folder of others with the sticky bit, or one that keeps its
  // names without saying so.
  for (bool unnamed : {true, false}) {
    OldFile old;
    FaultyFileSystem files(old.folder.Path());
    files.no_unnamed_files = !unnamed;
    files.fail_rename = EPERM;
    EXPECT_TRUE(files.Replace("VCRAFT.CFG", kNewRecord)) << unnamed;
    EXPECT_EQ(old.folder.Read("VCRAFT.CFG"), kNewRecord);
    EXPECT_EQ(StatOf(old.path).st_ino, old.inode);
    EXPECT_EQ(old.folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"}) << unnamed;
  }
}

TEST(InPlaceRewrite, AHardLinkedFileOfAnySizeIsRewrittenInPlace) {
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
void FillUp(const std::string& folder, const std::string& name) {
  const int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const std::string block(4096, 'x');
  while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
  }
  while (fd >= 0 && ::write(fd, block.data(), 1) > 0) {
  }
  if (fd >= 0) ::close(fd);
}

// Inside a private mount namespace: a tmpfs of `options` mounted on
// `folder`, VCRAFT.CFG there holding `text`. What went wrong, or empty.
std::string OldFileOnASmallDisk(const std::string& folder, const char* options, const std::string& text) {
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options) != 0) return "cannot mount a tmpfs";
  const int fd = ::open((folder + "/VCRAFT.CFG").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (fd >= 0) ::close(fd);
  return written ? "" : "cannot write the old file";
}

TEST(InPlaceRewrite, ALargeFileOnAFullDiskIsKeptInTmpdirOrTmpWhileRewrittenInPlace) {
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
      if (std::string wrong = OldFileOnASmallDisk(cv, "size=1m", old_text); !wrong.empty()) return wrong;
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

TEST(InPlaceRewrite, OnAFullDiskAFileIsRewrittenInPlaceWhereTheRecordFits) {
  // No room for a new file beside it, but the old file's own blocks take the
  // record; one that does not fit there either is refused, the file kept.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system of its own";
  const std::string old_text = kOldRecord;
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
      if (std::string wrong = OldFileOnASmallDisk(cv, "size=256k", old_text); !wrong.empty()) return wrong;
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

}  // namespace
}  // namespace host::posix
