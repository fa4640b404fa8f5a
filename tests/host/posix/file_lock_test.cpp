// The locks of reads and saves on the kernel's lock lists as Linux keeps
// them (flocks apart from record locks) and as macOS and the BSDs do (one
// list, modelled), the waits on a fake clock.

#include "host/posix/file_lock.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "host/posix/posix_file_system.h"
#include "support/fake_clock.h"
#include "support/lock_of_another_process.h"
#include "support/one_list_locks.h"
#include "support/posix_test_machine.h"

namespace host::posix {
namespace {

using namespace std::chrono_literals;
using testing_support::FakeRetryClock;
using testing_support::FaultyFileSystem;
using testing_support::kOneListLocks;
using testing_support::LockOfAnotherProcess;
using testing_support::OtherLock;
using testing_support::TempFolder;

constexpr const char* kOld = "7,1,15,1,14,1\r\n";
constexpr const char* kNew = "1,2,3,4,5,6\r\n";

std::string ReadAll(pc::FileSystem& files) {
  std::unique_ptr<pc::InputFile> file;
  if (!files.Open("VCRAFT.CFG", file)) return "<cannot open>";
  std::string text;
  char buffer[256];
  for (std::size_t n = 0; file->Read(buffer, sizeof buffer, n) && n > 0;) text.append(buffer, n);
  return text;
}

TEST(OneListLocks, ModelsTheKernelWhereTheProgramsOwnTwoLocksRefuseEachOther) {
  // Without this the tests below would pass on Linux's lists alone.
  TempFolder folder;
  folder.Write("VCRAFT.CFG", kOld);
  const int fd = ::open((folder.Path() + "/VCRAFT.CFG").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const struct {
    const char* what;
    const LockCalls* calls;
    int flock_after_record;
  } kernels[] = {{"Linux's lists", &kSystemLockCalls, 0}, {"one list", &kOneListLocks, EWOULDBLOCK}};
  for (const auto& kernel : kernels) {
    ASSERT_EQ(kernel.calls->open_file_description(fd, LockKind::Exclusive), 0) << kernel.what;
    EXPECT_EQ(kernel.calls->whole_file(fd, LockKind::Exclusive), kernel.flock_after_record) << kernel.what;
    // Shared locks share, whoever owns them.
    UnlockFile(fd);
    ASSERT_EQ(kernel.calls->open_file_description(fd, LockKind::Shared), 0) << kernel.what;
    EXPECT_EQ(kernel.calls->whole_file(fd, LockKind::Shared), 0) << kernel.what;
    UnlockFile(fd);
    // And the other way round: a flock of ours keeps our record lock out.
    ASSERT_EQ(kernel.calls->whole_file(fd, LockKind::Exclusive), 0) << kernel.what;
    EXPECT_EQ(kernel.calls->open_file_description(fd, LockKind::Exclusive), kernel.flock_after_record ? EAGAIN : 0)
        << kernel.what;
    UnlockFile(fd);
  }
  ::close(fd);
}

struct Kernel {
  const char* name;
  const LockCalls* calls;
};

void PrintTo(const Kernel& kernel, std::ostream* out) { *out << kernel.name; }

class LockLists : public testing::TestWithParam<Kernel> {
 protected:
  void SetUp() override {
    folder_.Write("VCRAFT.CFG", kOld);
    files_ = std::make_unique<FaultyFileSystem>(folder_.Path());
    files_->UseLocks(*GetParam().calls);
    files_->UseLockClock(clock_);
  }
  std::string Path() const { return folder_.Path() + "/VCRAFT.CFG"; }

  TempFolder folder_;
  FakeRetryClock clock_;
  std::unique_ptr<FaultyFileSystem> files_;
};

TEST_P(LockLists, ASaveOverAnOldFileAndAReadGoThroughAtOnce) {
  for (int round = 0; round < 2; ++round) {
    const pc::FileStatus status = files_->Replace("VCRAFT.CFG", round == 0 ? kNew : kOld);
    EXPECT_TRUE(status) << status.reason;
    EXPECT_EQ(ReadAll(*files_), round == 0 ? kNew : kOld);
  }
  EXPECT_TRUE(clock_.Pauses().empty()) << "waited for a lock of its own";
  EXPECT_EQ(folder_.Entries().size(), 1u);
  // A new file, which is locked as soon as it has a name where it cannot be
  // made unnamed.
  ASSERT_EQ(::unlink(Path().c_str()), 0);
  const pc::FileStatus made = files_->Replace("VCRAFT.CFG", kNew);
  EXPECT_TRUE(made) << made.reason;
  EXPECT_EQ(ReadAll(*files_), kNew);
  EXPECT_TRUE(clock_.Pauses().empty()) << "waited for a lock of its own";
  EXPECT_EQ(folder_.Entries().size(), 1u);
}

TEST_P(LockLists, AnotherProgramsLockHoldsOffForTheWholeWaitAndTheFileIsLeftAlone) {
  // How long a wait took on the fake clock, and that no pause of it was long.
  const auto waited = [&](auto operation) {
    const auto start = clock_.Now();
    const auto paused = clock_.Pauses().size();
    operation();
    for (auto pause = clock_.Pauses().begin() + static_cast<std::ptrdiff_t>(paused); pause != clock_.Pauses().end();
         ++pause) {
      EXPECT_LE(*pause, host::save::kLongestRetryPause);
    }
    return clock_.Now() - start;
  };
  for (const auto& kind : testing_support::kOtherLocks) {
    {
      LockOfAnotherProcess saving(Path(), kind.how, true);
      if (!saving.Held() && kind.how == OtherLock::FlockCommand) continue;  // no flock(1) here (util-linux)
      ASSERT_TRUE(saving.Held()) << kind.what;
      EXPECT_EQ(waited([&] { EXPECT_EQ(files_->Replace("VCRAFT.CFG", kNew).error, pc::FileError::Locked); }),
                PosixFileSystem::kLockWait)
          << kind.what;
      std::unique_ptr<pc::InputFile> file;
      EXPECT_EQ(waited([&] { EXPECT_EQ(files_->Open("VCRAFT.CFG", file).error, pc::FileError::Locked); }),
                PosixFileSystem::kLockWait)
          << kind.what;
      EXPECT_EQ(folder_.Read("VCRAFT.CFG"), kOld) << kind.what;
    }
    {
      LockOfAnotherProcess reading(Path(), kind.how, false);  // reads share it, a save waits
      ASSERT_TRUE(reading.Held()) << kind.what;
      EXPECT_EQ(waited([&] { EXPECT_EQ(ReadAll(*files_), kOld); }), 0ns) << kind.what;
      EXPECT_EQ(waited([&] { EXPECT_EQ(files_->Replace("VCRAFT.CFG", kNew).error, pc::FileError::Locked); }),
                PosixFileSystem::kLockWait)
          << kind.what;
      EXPECT_EQ(folder_.Read("VCRAFT.CFG"), kOld) << kind.what;
    }
    // Nothing of the program's own is left held: the next save goes at once.
    EXPECT_EQ(waited([&] { EXPECT_TRUE(files_->Replace("VCRAFT.CFG", kOld)); }), 0ns) << kind.what;
    EXPECT_EQ(folder_.Entries().size(), 1u) << kind.what;
  }
}

TEST_P(LockLists, ASaveThatWaitsGoesOnOnceTheLockIsLetGo) {
  for (OtherLock how : {OtherLock::Record, OtherLock::OpenFileDescription}) {
    FaultyFileSystem files(folder_.Path());  // on the real clock
    files.UseLocks(*GetParam().calls);
    files.LockWait(60s);
    LockOfAnotherProcess saving(Path(), how, true);
    ASSERT_TRUE(saving.Held());
    pc::FileStatus status;
    std::thread save([&] { status = files.Replace("VCRAFT.CFG", kNew); });
    std::this_thread::sleep_for(100ms);  // a chance to go ahead wrongly
    EXPECT_EQ(folder_.Read("VCRAFT.CFG"), kOld);
    saving.Release();
    save.join();
    EXPECT_TRUE(status) << status.reason;
    EXPECT_EQ(folder_.Read("VCRAFT.CFG"), kNew);
    folder_.Write("VCRAFT.CFG", kOld);
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, LockLists,
                         testing::Values(Kernel{"LinuxsTwoLists", &kSystemLockCalls},
                                         Kernel{"OneListAsOnMacOsAndTheBsds", &kOneListLocks}),
                         [](const testing::TestParamInfo<Kernel>& kernel) { return std::string(kernel.param.name); });

}  // namespace
}  // namespace host::posix
