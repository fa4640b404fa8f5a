// A save killed with SIGKILL at any moment leaves the old file or the new one,
// whole.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <random>
#include <string>

#include "host/posix/posix_file_system.h"
#include "host/posix/rename_save.h"
#include "support/posix_test_machine.h"

namespace host::posix {
namespace {

TEST(SaveKilled, TheFileIsAlwaysTheOldOrTheNewOneWhole) {
  if (!kReplacesWithNewFile) {
    GTEST_SKIP() << "this build has no attribute API, so an old file is rewritten in place: a save killed midway "
                    "can leave it partly written";
  }
  testing_support::TempFolder folder;
  const std::string old_text = "7,1,15,1,14,1\r\n";
  const std::string new_text = std::string(60000, '9') + ",1,15,1,14,1\r\n";  // a long write
  std::mt19937 random(1988);
  for (int round = 0; round < 40; ++round) {
    folder.Write("VCRAFT.CFG", old_text);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PosixFileSystem files(folder.Path());
      for (;;) {
        files.Replace("VCRAFT.CFG", new_text);
        files.Replace("VCRAFT.CFG", old_text);
      }
    }
    timespec pause{0, static_cast<long>(random() % 3'000'000)};
    ::nanosleep(&pause, nullptr);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const std::string now = folder.Read("VCRAFT.CFG");
    EXPECT_TRUE(now == old_text || now == new_text) << "round " << round << ": " << now.size() << " bytes";
    for (const std::string& name : folder.Entries()) {
      if (name != "VCRAFT.CFG") ::unlink((folder.Path() + "/" + name).c_str());  // a killed save's leftover
    }
  }
}

}  // namespace
}  // namespace host::posix
