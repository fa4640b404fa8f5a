// The real program and the configuration file in the settings users meet:
// special files, large files, file-size limits, folders renamed or deep.

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/launch.h"
#include "e2e/pty_terminal.h"
#include "support/test_machine.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kBinary = VCRAFT_BINARY;

struct ConfigE2e : ::testing::Test {
  testing_support::TempFolder folder;
  PtyTerminal terminal;
  std::string Path(const std::string& name) const { return folder.Path() + "/" + name; }
  void ExpectRestored() { EXPECT_EQ(NotHandedBack(terminal), ""); }
};

TEST_F(ConfigE2e, ASpecialFileIsRefusedAtOnceAndNothingWaitsOnIt) {
  // The devices are nodes of the test's own; where none may be made (not
  // root, or no CAP_MKNOD) those rows are skipped, never aimed at the machine's.
  struct Case {
    const char* what;
    bool (*make)(const testing_support::TempFolder& here);
  };
  const Case cases[] = {
      {"a FIFO with no writer",
       [](const testing_support::TempFolder& f) { return ::mkfifo((f.Path() + "/VCRAFT.CFG").c_str(), 0644) == 0; }},
      {"the zero device", [](const testing_support::TempFolder& f) { return MakeDevice(f, "VCRAFT.CFG", 1, 5); }},
      {"the controlling terminal",
       [](const testing_support::TempFolder& f) { return MakeDevice(f, "VCRAFT.CFG", 5, 0); }},
  };
  std::string not_made;
  for (const Case& c : cases) {
    testing_support::TempFolder here;
    if (!c.make(here)) {
      not_made += std::string(" ") + c.what;
      continue;
    }
    PtyTerminal t;
    t.Start(kBinary, here.Path());
    EXPECT_EQ(t.Wait(3s), 75) << c.what;
    const std::string err = t.Stderr();
    EXPECT_NE(err.find("VCRAFT.CFG in the folder"), std::string::npos) << err;
    EXPECT_NE(err.find("is not a regular file"), std::string::npos) << err;
    EXPECT_EQ(NotHandedBack(t), "") << c.what;
    if (!t.Wait(0ms)) t.Signal(SIGKILL);
  }
  if (!not_made.empty()) GTEST_SKIP() << "cannot be made here (device nodes need root):" << not_made;
}

// `megabytes` MB of records 1,2,3,4,5,6, then 7,1,15,1,14,1; false if it could not be written.
bool WriteRecords(const std::string& path, int megabytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::string block;
  while (block.size() < (1 << 20)) block += "1,2,3,4,5,6\r\n";
  bool written = true;
  for (int i = 0; i < megabytes && written; ++i) {
    written = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
  }
  const std::string last = "7,1,15,1,14,1\r\n";
  written = written && ::write(fd, last.data(), last.size()) == static_cast<ssize_t>(last.size());
  return ::close(fd) == 0 && written;
}

// How far the process `pid` has read into `file`; -1 while it has it not open.
long long ReadOffset(pid_t pid, const struct stat& file) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(fds.c_str());
  if (dir == nullptr) return -1;
  long long offset = -1;
  while (const dirent* entry = ::readdir(dir)) {
    struct stat st {};
    if (::stat((fds + "/" + entry->d_name).c_str(), &st) != 0 || st.st_dev != file.st_dev ||
        st.st_ino != file.st_ino) {
      continue;
    }
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + entry->d_name);
    for (std::string field; info >> field;) {
      if (field == "pos:") info >> offset;
    }
  }
  ::closedir(dir);
  return offset;
}

TEST_F(ConfigE2e, ALargeFileIsReadInBoundedMemory) {
  // 64 MB of records: the last one wins.
  ASSERT_TRUE(WriteRecords(Path("VCRAFT.CFG"), 64));
  terminal.Start(kBinary, folder.Path());
  ASSERT_TRUE(terminal.WaitForText(kStatusEnd, 60s)) << terminal.Screen();
  EXPECT_EQ(terminal.At(6, 24).foreground, 231);  // the last record's values: bright white
  // Far below the file's 64 MB either way; the sanitizers' shadow memory and
  // quarantine take room of their own, so the bound there is looser.
#if defined(__SANITIZE_ADDRESS__)
  constexpr long kPeakBound = 40 * 1024;
#else
  constexpr long kPeakBound = 16 * 1024;
#endif
  EXPECT_LT(terminal.PeakKilobytes(), kPeakBound);
  terminal.Send("\x1bOR");
  EXPECT_EQ(terminal.Wait(), 0);
}

TEST_F(ConfigE2e, F1PressedWhileALargeFileIsReadOpensNoChart) {
  // Until the start-up is done no key is trapped: an F1 meanwhile waits in
  // the keyboard buffer like any other key, and the preview comes up alone.
  ASSERT_TRUE(WriteRecords(Path("VCRAFT.CFG"), 64));
  struct stat file {};
  ASSERT_EQ(::stat(Path("VCRAFT.CFG").c_str(), &file), 0);
  terminal.Start(kBinary, folder.Path());
  ASSERT_TRUE(terminal.WaitUntil([&] { return ReadOffset(terminal.Pid(), file) > 0; }, 30s))
      << "the program never began to read";
  terminal.Send("\x1bOP");
  // The program looks at the keyboard between chunks, at most once a tick of
  // the coarse clock: still reading well after the key came, it has taken it
  // during the read.
  std::this_thread::sleep_for(30ms);
  const long long offset = ReadOffset(terminal.Pid(), file);
  if (offset < 0 || offset >= file.st_size) GTEST_SKIP() << "the file was read before the key could come";
  const auto shown = [&](const char* text) { return terminal.Screen().find(text) != std::string::npos; };
  ASSERT_TRUE(terminal.WaitUntil([&] { return shown(kStatusEnd) || shown("Enter six color values"); }, 60s))
      << terminal.Screen();
  terminal.Settle(300ms);
  EXPECT_TRUE(shown(kStatusEnd)) << terminal.Screen();
  EXPECT_EQ(terminal.Row(4).find("Colors"), std::string::npos) << terminal.Screen();
  EXPECT_FALSE(shown("Enter six color values")) << terminal.Screen();
  EXPECT_FALSE(terminal.CursorVisible());
  terminal.Send("\x1bOR");
  EXPECT_EQ(terminal.Wait(), 0);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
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
    EXPECT_EQ(NotHandedBack(t), "") << strsignal(signal);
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

TEST_F(ConfigE2e, ASpecialFilePutInTheLinksPlaceBeforeF10IsNeverReplaced) {
  // A device node of the test's own (a FIFO where none may be made): a save
  // that went wrong cannot reach the machine's /dev.
  folder.Write("real.cfg", "7,1,15,1,14,1\r\n");
  ASSERT_EQ(::symlink("real.cfg", Path("VCRAFT.CFG").c_str()), 0);
  terminal.Start(kBinary, folder.Path());
  ASSERT_TRUE(terminal.WaitForText(kStatusEnd)) << terminal.Screen();
  if (!MakeDevice(folder, "special", 1, 3)) {
    ASSERT_EQ(::mkfifo(Path("special").c_str(), 0644), 0);
  }
  struct stat before {};
  ASSERT_EQ(::lstat(Path("special").c_str(), &before), 0);
  ASSERT_EQ(::unlink(Path("VCRAFT.CFG").c_str()), 0);
  ASSERT_EQ(::symlink("special", Path("VCRAFT.CFG").c_str()), 0);
  terminal.Send("\x1b[21~");
  EXPECT_EQ(terminal.Wait(), 75);
  EXPECT_NE(terminal.Stderr().find("is not a regular file, so it was not saved"), std::string::npos);
  struct stat after {};
  ASSERT_EQ(::lstat(Path("special").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_rdev, before.st_rdev);
  EXPECT_EQ(folder.Read("real.cfg"), "7,1,15,1,14,1\r\n");
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"VCRAFT.CFG", "real.cfg", "special"}));
  ExpectRestored();
}

}  // namespace
}  // namespace e2e
