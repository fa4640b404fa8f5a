// Saves and reads under the file's lock: a lock of any kind is waited for,
// a file system without locks does without them, and saves and reads at
// once never mix or cut a record.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/posix/disk_calls.h"
#include "host/posix/file_lock.h"
#include "host/posix/posix_file_system.h"
#include "support/lock_of_another_process.h"
#include "support/posix_child.h"
#include "support/posix_files.h"
#include "support/posix_test_machine.h"

namespace host::posix {
namespace {

using testing_support::AppendOnlyFolder;
using testing_support::FaultyFileSystem;
using testing_support::kNewRecord;
using testing_support::kOldRecord;
using testing_support::LockOfAnotherProcess;
using testing_support::OldFile;
using testing_support::OtherLock;
using testing_support::ReadAll;
using testing_support::TempFolder;

TEST(SaveLocks, TwoSavesOfANewFileUnderItsOwnNameAtOnceLeaveOneRecordWhole) {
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

// A lock that another copy of the program holds on `path`: an
// open-file-description lock of this process's own, or one of any kind from
// another process.
class LockHeldElsewhere {
 public:
  LockHeldElsewhere(const std::string& path, const std::optional<OtherLock>& how, bool exclusive) {
    if (how) {
      other_.emplace(path, *how, exclusive);
    } else {
      own_.emplace(path, exclusive);
    }
  }
  bool Held() const { return own_ ? own_->Held() : other_->Held(); }
  void Release() {
    if (own_) own_->Release();
    if (other_) other_->Release();
  }

 private:
  std::optional<HeldLock> own_;
  std::optional<LockOfAnotherProcess> other_;
};

TEST(SaveLocks, ALockOfAnyKindIsWaitedForAndThenLeftAloneWithAReason) {
  struct Case {
    const char* what;
    std::optional<OtherLock> how;  // none: this process's own
  };
  std::vector<Case> cases = {{"an open-file-description lock of this process", std::nullopt}};
  for (const auto& kind : testing_support::kOtherLocks) cases.push_back({kind.what, kind.how});
  std::string not_held;
  for (const Case& c : cases) {
    for (bool hard_link : {false, true}) {
      const std::string what = std::string(c.what) + (hard_link ? ", hard-linked" : "");
      OldFile old(kOldRecord, hard_link);
      FaultyFileSystem files(old.folder.Path());
      files.LockWait(std::chrono::milliseconds(200));
      {
        LockHeldElsewhere saving(old.path, c.how, true);  // another save in progress
        if (!saving.Held() && c.how == OtherLock::FlockCommand) {
          not_held = "no flock command here (util-linux)";
          break;
        }
        ASSERT_TRUE(saving.Held()) << what;
        EXPECT_EQ(files.Replace("VCRAFT.CFG", kNewRecord).error, pc::FileError::Locked) << what;
        std::unique_ptr<pc::InputFile> file;
        EXPECT_EQ(files.Open("VCRAFT.CFG", file).error, pc::FileError::Locked) << what;
        EXPECT_EQ(old.folder.Read("VCRAFT.CFG"), kOldRecord) << what;
      }
      {
        LockHeldElsewhere reading(old.path, c.how, false);  // another copy reading it: reads share, a save waits
        ASSERT_TRUE(reading.Held()) << what;
        EXPECT_EQ(ReadAll(files, "VCRAFT.CFG"), kOldRecord) << what;
        EXPECT_EQ(files.Replace("VCRAFT.CFG", kNewRecord).error, pc::FileError::Locked) << what;
      }
      EXPECT_EQ(old.folder.Entries().size(), hard_link ? 2u : 1u) << what;

      // A save that comes while the lock is held goes on once it is let go.
      files.LockWait(std::chrono::seconds(60));
      LockHeldElsewhere saving(old.path, c.how, true);
      ASSERT_TRUE(saving.Held()) << what;
      pc::FileStatus status;
      std::thread save([&] { status = files.Replace("VCRAFT.CFG", kNewRecord); });
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a chance to go ahead wrongly
      EXPECT_EQ(old.folder.Read("VCRAFT.CFG"), kOldRecord) << what;
      saving.Release();
      save.join();
      EXPECT_TRUE(status) << what;
      EXPECT_EQ(old.folder.Read("VCRAFT.CFG"), kNewRecord) << what;
      EXPECT_EQ(old.folder.Entries().size(), hard_link ? 2u : 1u) << what;
    }
  }
  if (!not_held.empty()) GTEST_SKIP() << not_held;
}

// Lock calls of a file system without open-file-description locks, or with
// no locks at all (some NFS and FUSE mounts).
int NoLocks(int, LockKind) { return ENOLCK; }
int InvalidLock(int, LockKind) { return EINVAL; }
int SystemFlock(int fd, LockKind kind) { return kSystemLockCalls.whole_file(fd, kind); }
constexpr LockCalls kFlockOnly{InvalidLock, SystemFlock};

TEST(SaveLocks, WithoutOpenFileDescriptionLocksFlockOrdersTheSaves) {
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

// A folder on a file system where neither lock call works.
struct UnlockableFileSystem : FaultyFileSystem {
  explicit UnlockableFileSystem(const std::string& path, const LockCalls& calls) : FaultyFileSystem(path) {
    lock_calls_ = &calls;
  }
};

TEST(SaveLocks, WhereNoLockWorksTheFileIsUsedUnlockedAtOnce) {
  static constexpr LockCalls kNone{NoLocks, NoLocks}, kInvalid{InvalidLock, InvalidLock},
      kMixed{NoLocks, InvalidLock};
  for (const LockCalls* calls : {&kNone, &kInvalid, &kMixed}) {
    for (bool hard_link : {false, true}) {
      OldFile old(kOldRecord, hard_link);
      UnlockableFileSystem files(old.folder.Path(), *calls);  // the wait of 5 s, as in use
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(ReadAll(files, "VCRAFT.CFG"), kOldRecord);
      EXPECT_TRUE(files.Replace("VCRAFT.CFG", kNewRecord)) << hard_link;
      EXPECT_EQ(old.folder.Read("VCRAFT.CFG"), kNewRecord);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "waited for a lock that cannot be";
    }
  }
}

TEST(SaveLocks, ConcurrentSavesAndReadsNeverMixOrCutARecord) {
  // Two savers of records of different lengths and a reader, all at once:
  // every read, and the file at the end, is one record whole.
  const std::string records[] = {"31,15,31,15,31,15\r\n", "1,2,3,4,5,6\r\n"};
  for (bool hard_link : {true, false}) {
    OldFile old(records[0], hard_link);
    const TempFolder& folder = old.folder;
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

}  // namespace
}  // namespace host::posix
