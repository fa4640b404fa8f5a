// The real program and the configuration file in the settings users meet:
// special files, large files, file-size limits, folders renamed or deep.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "e2e/pty_terminal.h"
#include "support/test_machine.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kBinary = VCRAFT_BINARY;
constexpr const char* kStatusEnd = "f10 Quit And Save";

struct ConfigE2e : ::testing::Test {
  testing_support::TempFolder folder;
  PtyTerminal terminal;
  std::string Path(const std::string& name) const { return folder.Path() + "/" + name; }
  void ExpectRestored() {
    EXPECT_TRUE(SameModes(terminal.Modes(), terminal.ModesBefore())) << "terminal modes differ";
  }
};

TEST_F(ConfigE2e, ASpecialFileIsRefusedAtOnceAndNothingWaitsOnIt) {
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
  };
  const Case cases[] = {
      {"a FIFO with no writer", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }},
      {"a link to /dev/zero", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }},
      {"a link to /dev/tty", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/tty", p.c_str()), 0); }},
  };
  for (const Case& c : cases) {
    testing_support::TempFolder here;
    c.make(here.Path() + "/VCRAFT.CFG");
    PtyTerminal t;
    t.Start(kBinary, here.Path());
    EXPECT_EQ(t.Wait(3s), 75) << c.what;
    const std::string err = t.Stderr();
    EXPECT_NE(err.find("VCRAFT.CFG in the folder"), std::string::npos) << err;
    EXPECT_NE(err.find("is not a regular file"), std::string::npos) << err;
    EXPECT_TRUE(SameModes(t.Modes(), t.ModesBefore())) << c.what;
    if (!t.Wait(0ms)) t.Signal(SIGKILL);
  }
}

TEST_F(ConfigE2e, ALargeFileIsReadInBoundedMemory) {
  // 64 MB of records: the last one wins.
  {
    const int fd = ::open(Path("VCRAFT.CFG").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::string block;
    while (block.size() < (1 << 20)) block += "1,2,3,4,5,6\r\n";
    for (int i = 0; i < 64; ++i) ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    const std::string last = "7,1,15,1,14,1\r\n";
    ASSERT_EQ(::write(fd, last.data(), last.size()), static_cast<ssize_t>(last.size()));
    ::close(fd);
  }
  terminal.Start(kBinary, folder.Path());
  ASSERT_TRUE(terminal.WaitForText(kStatusEnd, 60s)) << terminal.Screen();
  EXPECT_EQ(terminal.At(6, 24).foreground, 231);  // the last record's values: bright white
  EXPECT_LT(terminal.PeakKilobytes(), 16 * 1024);
  terminal.Send("\x1bOR");
  EXPECT_EQ(terminal.Wait(), 0);
}

TEST_F(ConfigE2e, ASignalEndsALongRead) {
  // A gigabyte of one endless field, sparse on disk: far longer to read than
  // the test waits.
  {
    const int fd = ::open(Path("VCRAFT.CFG").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
    ::close(fd);
  }
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    PtyTerminal t;
    t.Start(kBinary, folder.Path());
    std::this_thread::sleep_for(100ms);
    t.Signal(signal);
    EXPECT_EQ(t.Wait(3s), 128 + signal);
    EXPECT_TRUE(SameModes(t.Modes(), t.ModesBefore()));
    if (!t.Wait(0ms)) t.Signal(SIGKILL);
  }
}

TEST_F(ConfigE2e, AFileSizeLimitIsError61AndTheOldFileStays) {
  folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
  terminal.BeforeExec([] {
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &none);
  });
  terminal.Start(kBinary, folder.Path());
  ASSERT_TRUE(terminal.WaitForText(kStatusEnd)) << terminal.Screen();
  terminal.Send("\x1b[21~");
  EXPECT_EQ(terminal.Wait(), 61);
  const std::string err = terminal.Stderr();
  EXPECT_NE(err.find("could not be saved"), std::string::npos) << err;
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
  ExpectRestored();
}

TEST_F(ConfigE2e, F10SavesIntoTheFolderTheProgramStartedInEvenWhenRenamed) {
  const std::string start = Path("cv"), moved = Path("cv-moved");
  ASSERT_EQ(::mkdir(start.c_str(), 0755), 0);
  folder.Write("cv/VCRAFT.CFG", "7,1,15,1,14,1\r\n");
  terminal.Start(kBinary, start);
  ASSERT_TRUE(terminal.WaitForText(kStatusEnd)) << terminal.Screen();
  ASSERT_EQ(::rename(start.c_str(), moved.c_str()), 0);
  ASSERT_EQ(::mkdir(start.c_str(), 0755), 0);  // another folder at the old path
  terminal.Send("\x1bOP");
  ASSERT_TRUE(terminal.WaitForText("Enter six color values")) << terminal.Screen();
  for (char c : std::string("1,2,3,4,5,6\r")) terminal.Send(std::string(1, c));
  terminal.Send("\x1b[21~");
  EXPECT_EQ(terminal.Wait(), 0);
  EXPECT_EQ(folder.Read("cv-moved/VCRAFT.CFG"), "1,2,3,4,5,6\r\n");
  struct stat st {};
  EXPECT_NE(::stat((start + "/vcraft.cfg").c_str(), &st), 0);
  ::unlink((moved + "/VCRAFT.CFG").c_str());
  ::rmdir(moved.c_str());
  ::rmdir(start.c_str());
}

TEST_F(ConfigE2e, AFolderDeeperThanPathMaxWorks) {
  std::string path = folder.Path();
  const std::string step(200, 'd');
  std::vector<std::string> made;
  // Made one level at a time relative to the one above, as no single path may be this long.
  int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
  for (int depth = 0; depth < 25; ++depth) {
    ASSERT_EQ(::mkdirat(dir, step.c_str(), 0755), 0);
    const int next = ::openat(dir, step.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(dir);
    dir = next;
    path += "/" + step;
  }
  const int fd = ::openat(dir, "VCRAFT.CFG", O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(::write(fd, "7,1,15,1,14,1\r\n", 15), 15);
  ::close(fd);
  terminal.Start(kBinary, path);
  ASSERT_TRUE(terminal.WaitForText(kStatusEnd)) << terminal.Screen() << terminal.Stderr();
  terminal.Send("\x1b[21~");
  EXPECT_EQ(terminal.Wait(), 0);
  // Clean up from the bottom.
  ::unlinkat(dir, "VCRAFT.CFG", 0);
  for (int depth = 0; depth < 25; ++depth) {
    const int up = ::openat(dir, "..", O_RDONLY | O_DIRECTORY);
    ::close(dir);
    dir = up;
    ::unlinkat(dir, step.c_str(), AT_REMOVEDIR);
  }
  ::close(dir);
}

TEST_F(ConfigE2e, ADeviceNodePutInTheLinksPlaceBeforeF10IsNeverReplaced) {
  folder.Write("real.cfg", "7,1,15,1,14,1\r\n");
  ASSERT_EQ(::symlink("real.cfg", Path("VCRAFT.CFG").c_str()), 0);
  terminal.Start(kBinary, folder.Path());
  ASSERT_TRUE(terminal.WaitForText(kStatusEnd)) << terminal.Screen();
  ASSERT_EQ(::unlink(Path("VCRAFT.CFG").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", Path("VCRAFT.CFG").c_str()), 0);
  terminal.Send("\x1b[21~");
  EXPECT_EQ(terminal.Wait(), 75);
  EXPECT_NE(terminal.Stderr().find("is not a regular file, so it was not saved"), std::string::npos);
  struct stat null {};
  ASSERT_EQ(::stat("/dev/null", &null), 0);
  EXPECT_TRUE(S_ISCHR(null.st_mode));
  ExpectRestored();
}

}  // namespace
}  // namespace e2e
