// The real program without a terminal: --help, --version, mistakes on the
// command line, and --show, --set and --contrast as a set-up script would
// use them.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/lock_of_another_process.h"
#include "support/test_machine.h"

namespace e2e {
namespace {

constexpr const char* kBinary = VCRAFT_BINARY;
constexpr uid_t kNobody = 65534;

struct Result {
  int status = -1;
  std::string out, err;
  std::string not_started;  // why the program could not be started; empty when it ran
};

// Runs `binary` with `arguments`, no terminal and no input, in `folder` (a
// fresh empty one by default), with HOME there too: whatever the program
// does, it can write nowhere but there. A program that could not be started
// has no status: the child says why through a pipe that closes on exec.
Result Execute(const std::string& binary, const std::vector<std::string>& arguments, const std::string& folder,
               const std::function<void()>& in_child) {
  testing_support::TempFolder scratch;
  const std::string here = folder.empty() ? scratch.Path() : folder;
  int in[2], out[2], err[2], report[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0 || ::pipe2(report, O_CLOEXEC) != 0) {
    Result none;
    none.not_started = "no pipes";
    return none;
  }
  ::close(in[1]);  // no input: the end of it at once
  // Made before the fork: the tests start programs from several threads at
  // once, and a child must not allocate while another thread may hold the
  // allocator's lock (the sanitizers' allocator then hangs the child).
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::string home = "HOME=" + here;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    const auto fail = [&](const char* what, const std::string& path) {
      const int error = errno;
      char text[4096];
      const int n = std::snprintf(text, sizeof text, "cannot %s %s as user %u: %s", what, path.c_str(),
                                  static_cast<unsigned>(::geteuid()), std::strerror(error));
      if (n > 0) (void)!::write(report[1], text, std::min(static_cast<std::size_t>(n), sizeof text - 1));
      ::_exit(127);
    };
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    if (::chdir(here.c_str()) != 0) fail("enter", here);
    ::unsetenv("TERM");
    ::putenv(home.data());
    if (in_child) in_child();
    ::execv(binary.c_str(), argv.data());
    fail("start", binary);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::close(report[1]);
  Result result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  for (int open = 2; open > 0;) {
    ::poll(fds, 2, 5000);
    for (auto& fd : fds) {
      if (fd.fd < 0 || fd.revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(fd.fd);
        fd.fd = -1;
        --open;
      } else {
        (&fd == &fds[0] ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  int raw = 0;
  ::waitpid(child, &raw, 0);
  char why[4096];
  const ssize_t n = ::read(report[0], why, sizeof why);
  ::close(report[0]);
  if (n > 0) {
    result.not_started.assign(why, static_cast<std::size_t>(n));
  } else {
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  }
  return result;
}

// The program of this build, run as root or the user running the tests.
Result RunProgram(const std::vector<std::string>& arguments, const std::string& folder = {},
                  const std::function<void()>& in_child = {}, const std::string& program = kBinary) {
  Result result = Execute(program, arguments, folder, in_child);
  EXPECT_EQ(result.not_started, "");
  return result;
}

void AsNobody() {
  if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0) ::_exit(125);
}

// The program run as the user nobody, from a copy in a folder of the test's
// own that anyone may enter: the build itself may lie where only its owner
// can reach it (a checkout in /root). Where nobody still cannot start it (a
// temporary folder only root may enter, or mounted noexec), not_started
// says why, and the caller skips.
// The program copied into `copy`, which anyone may enter; empty where it
// cannot be.
std::string ReachableCopy(const testing_support::TempFolder& copy) {
  const std::string binary = copy.Path() + "/vcraft-colors";
  std::error_code failed;
  std::filesystem::copy_file(kBinary, binary, failed);
  if (failed || ::chmod(binary.c_str(), 0755) != 0 || ::chmod(copy.Path().c_str(), 0755) != 0) return {};
  return binary;
}

Result RunAsNobody(const std::vector<std::string>& arguments) {
  testing_support::TempFolder copy;
  const std::string binary = ReachableCopy(copy);
  if (binary.empty()) {
    Result none;
    none.not_started = "cannot copy " + std::string(kBinary) + " to " + copy.Path();
    return none;
  }
  return Execute(binary, arguments, {}, AsNobody);
}

TEST(Command, HelpVersionAndMistakesNeedNoTerminal) {
  const Result help = RunProgram({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: vcraft-colors"), std::string::npos) << help.out;
  EXPECT_TRUE(help.err.empty());

  const Result version = RunProgram({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("vcraft-colors ", 0), 0u) << version.out;
  EXPECT_EQ(version.out.find('\n'), version.out.size() - 1);

  // Mistakes, run where a file stands that a mistaken run might take or
  // write: each is refused, and the file stays as it was.
  const std::vector<std::string> mistakes[] = {
      {"--bogus"}, {"a", "b"}, {"--set"}, {"--show", "--set", "1,2,3,4,5,6"}, {"--set", "1,2,3,4,5,6", "--show"},
      {"--set=1,2,3,4,5,6", "--show"}, {"--contrast", "--show"}, {"--contrast", "--set"},
  };
  for (const auto& wrong : mistakes) {
    testing_support::TempFolder folder;
    folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
    const Result r = RunProgram(wrong, folder.Path());
    std::string shown;
    for (const auto& argument : wrong) shown += argument + " ";
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_TRUE(r.out.empty()) << shown << ": " << r.out;
    EXPECT_NE(r.err.find("see vcraft-colors --help"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n") << shown;
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"}) << shown;
  }

  testing_support::TempFolder folder;
  folder.Write("a-file", "7,1,15,1,14,1\r\n");
  const Result missing = RunProgram({folder.Path() + "/no-such-folder"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("/no-such-folder"), std::string::npos) << missing.err;
  const Result file = RunProgram({folder.Path() + "/a-file"});
  EXPECT_EQ(file.status, 2);
  EXPECT_NE(file.err.find("Not a directory"), std::string::npos) << file.err;
  EXPECT_EQ(folder.Read("a-file"), "7,1,15,1,14,1\r\n");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"a-file"});
}

TEST(Command, ShowPrintsWhatTheProgramWouldTake) {
  struct Case {
    const char* what;
    std::string contents;
    int status;
    std::string out;   // when status is 0
    std::string says;  // on stderr otherwise
  };
  const Case cases[] = {
      {"one line", "7,1,15,1,14,1\r\n", 0, "7,1,15,1,14,1\n", ""},
      {"one a line, no final line end", "7\r\n1\r\n15\r\n1\r\n14\r\n1", 0, "7,1,15,1,14,1\n", ""},
      {"the last record wins", "1,2,3,4,5,6\r\n0,15,15,0,15,0\r\n", 0, "0,15,15,0,15,0\n", ""},
      {"Ctrl-Z ends the data", "7,1,15,1,14,1\r\n\x1a" "junk", 0, "7,1,15,1,14,1\n", ""},
      {"fractions as written", "7.6,1,15,1,14,1", 0, "7.6,1,15,1,14,1\n", ""},
      {"an empty file", "", 0, "0,0,0,0,0,0\n", ""},
      {"a short record", "7,1,15\r\n", 62, "", "Error 62  at pgm-ctr: 4020"},
      {"an empty line after the record", "7,1,15,1,14,1\r\n\r\n", 62, "", "Error 62"},
      {"a colour out of range", "7,1,40,1,14,1", 5, "", "Error 5  at pgm-ctr: 60"},
      {"beyond 16 bits", "7,1,15,1,1e9,1", 6, "", "Error 6"},
  };
  for (const Case& c : cases) {
    testing_support::TempFolder folder;
    folder.Write("vcraft.cfg", c.contents);
    const Result r = RunProgram({"--show", folder.Path()});
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.out, c.out) << c.what;
    } else {
      EXPECT_TRUE(r.out.empty()) << c.what;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
    }
  }
  testing_support::TempFolder empty;
  const Result r = RunProgram({"--show"}, empty.Path());
  EXPECT_EQ(r.status, 53);
  EXPECT_NE(r.err.find("VCRAFT.CFG was not found in the folder"), std::string::npos) << r.err;
}

TEST(Command, OutputThatCannotBeWrittenIsAnErrorNotSuccess) {
  // Whatever the program prints (the scheme, the usage, the version) must
  // reach standard output, or the exit status and a sentence on stderr say
  // it did not. The full device is a node of the test's own, so that no
  // write is aimed at the machine's /dev.
  testing_support::TempFolder folder;
  folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
  testing_support::TempFolder devices;
  const std::string full = devices.Path() + "/full";
  const bool have_full = MakeDevice(devices, "full", 1, 7);
  struct Case {
    const char* what;
    std::function<void()> redirect;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"a closed standard output", [] { ::close(1); }, 57, "Bad file descriptor"},
      {"a pipe nobody reads, SIGPIPE ignored",
       [] {
         int lost[2];
         if (::pipe(lost) != 0) ::_exit(125);
         ::dup2(lost[1], 1);
         ::close(lost[0]);
         ::close(lost[1]);
         ::signal(SIGPIPE, SIG_IGN);
       },
       57, "Broken pipe"},
      {"a full device",
       [&] {
         const int fd = have_full ? ::open(full.c_str(), O_WRONLY) : -1;
         if (fd < 0) ::_exit(124);
         ::dup2(fd, 1);
         ::close(fd);
       },
       61, "No space left on device"},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--show", folder.Path()}, {"--help"}, {"--version"}}) {
      const Result r = RunProgram(arguments, {}, c.redirect);
      if (r.status == 124) GTEST_SKIP() << "no full device of the test's own here (device nodes need root)";
      EXPECT_EQ(r.status, c.status) << c.what << ", " << arguments[0] << ": " << r.err;
      EXPECT_NE(r.err.find("standard output"), std::string::npos) << c.what << ", " << arguments[0] << ": " << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ", " << arguments[0] << ": " << r.err;
    }
  }
  // With SIGPIPE as it usually is, a pipe nobody reads ends the program by
  // that signal, quietly, as it ends any filter.
  const Result piped = RunProgram({"--show", folder.Path()}, {}, [] {
    int lost[2];
    if (::pipe(lost) != 0) ::_exit(125);
    ::dup2(lost[1], 1);
    ::close(lost[0]);
    ::close(lost[1]);
    ::signal(SIGPIPE, SIG_DFL);
  });
  EXPECT_EQ(piped.status, 128 + SIGPIPE) << piped.err;
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
}

TEST(Command, SetWritesTheSixValuesSafely) {
  testing_support::TempFolder folder;
  folder.Write("Vcraft.Cfg", "7,1,15,1,14,1\r\n");
  ::chmod((folder.Path() + "/Vcraft.Cfg").c_str(), 0640);

  const Result good = RunProgram({"--set", "0,15,15,0,15,0", folder.Path()});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_TRUE(good.out.empty());
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"Vcraft.Cfg"});  // its own name and case
  EXPECT_EQ(folder.Read("Vcraft.Cfg"), "0,15,15,0,15,0\r\n");
  struct stat st {};
  ::stat((folder.Path() + "/Vcraft.Cfg").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  const Result bad = RunProgram({"--set", "0,16,15,0,15,0", folder.Path()});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("the title background 16 is out of range"), std::string::npos) << bad.err;
  EXPECT_EQ(folder.Read("Vcraft.Cfg"), "0,15,15,0,15,0\r\n");

  testing_support::TempFolder fresh;
  const Result created = RunProgram({"--set", "7,1,15,1,14,1"}, fresh.Path(), [] { ::umask(027); });
  EXPECT_EQ(created.status, 0) << created.err;
  EXPECT_EQ(fresh.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
  ::stat((fresh.Path() + "/VCRAFT.CFG").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(Command, ContrastTellsEachPairAndASetNamesThePairsThatAreHardToRead) {
  testing_support::TempFolder folder, empty;
  folder.Write("VCRAFT.CFG", "7,1,15,1,9,1\r\n");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;  // then the folder
    const testing_support::TempFolder* in;
    int status;
    std::string out, err;  // err: all of it, or where status is not 0 a part of it
    std::string file;      // VCRAFT.CFG afterwards; empty: none
  };
  const Case cases[] = {
      {"the file's pairs", {"--contrast"}, &folder, 0,
       "title 7 on 1: 5.7:1 readable\nvalue 15 on 1: 13.3:1 readable\nlabel 9 on 1: 2.6:1 hard to read\n", "",
       "7,1,15,1,9,1\r\n"},
      {"the values given, not saved", {"--contrast", "--set", "23,1,1,1,13,4"}, &folder, 0,
       "title 23 on 1: 5.7:1 readable\nvalue 1 on 1: 1.0:1 invisible\nlabel 13 on 4: 2.9:1 hard to read\n", "",
       "7,1,15,1,9,1\r\n"},
      {"a value out of range, as --set says it", {"--set=7,1,99,1,14,1", "--contrast"}, &folder, 2, "",
       "vcraft-colors: the value foreground 99 is out of range: foregrounds go from 0 to 31\n", "7,1,15,1,9,1\r\n"},
      {"no file, as --show says it", {"--contrast"}, &empty, 53, "", "Error 53  at pgm-ctr: 4010", ""},
      {"--set of hard pairs says them after the save", {"--set", "9,1,15,1,1,1"}, &folder, 0, "",
       "vcraft-colors: the title pair 9 on 1 has a contrast of 2.6:1 and is hard to read\n"
       "vcraft-colors: the label pair 1 on 1 is invisible\n",
       "9,1,15,1,1,1\r\n"},
      {"--set of pairs that read well says nothing", {"--set", "7,1,15,1,14,1"}, &folder, 0, "", "",
       "7,1,15,1,14,1\r\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back(c.in->Path());
    const Result r = RunProgram(arguments);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.what;
    if (c.status == 0) {
      EXPECT_EQ(r.err, c.err) << c.what;
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
    }
    if (c.file.empty()) {
      EXPECT_EQ(c.in->Entries(), std::vector<std::string>{}) << c.what;
    } else {
      EXPECT_EQ(c.in->Read("VCRAFT.CFG"), c.file) << c.what;
    }
  }
}

// The command that a failed save says saves the colours, as a user would
// paste it into bash, with the program found on PATH by its name.
Result RunAdvice(const std::string& advice, const std::string& binary, const std::string& folder,
                 const std::function<void()>& as_user) {
  const std::string bin_folder = binary.substr(0, binary.rfind('/'));
  return RunProgram({"-c", advice}, folder, [&] {
    ::setenv("PATH", (bin_folder + ":/usr/bin:/bin").c_str(), 1);
    if (as_user) as_user();
  }, "/bin/bash");
}

// What follows "to save them: " on the last line of stderr.
std::string Advice(const std::string& err) {
  const std::string mark = "to save them: ";
  const std::size_t at = err.rfind(mark);
  if (at == std::string::npos || err.empty() || err.back() != '\n') return {};
  return err.substr(at + mark.size(), err.size() - 1 - at - mark.size());
}

bool HasRawControls(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\n') || byte == 0x7f;
  });
}

TEST(Command, AFailedSetSaysHowToSaveTheColoursAndThatCommandSavesThem) {
  if (::access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "bash is not installed: the printed command is not tried";
  // The file is read-only to the user who runs the program: root runs it as
  // nobody, since root may write any file.
  const bool root = ::geteuid() == 0;
  const std::function<void()> as_user = root ? std::function<void()>(AsNobody) : std::function<void()>();
  // Nobody may not reach the build (a checkout in /root): a copy they can.
  testing_support::TempFolder copy;
  const std::string binary = root ? ReachableCopy(copy) : std::string(kBinary);
  if (binary.empty()) GTEST_SKIP() << "the program cannot be copied where nobody may run it: " << copy.Path();
  if (root && !Execute(binary, {"--version"}, {}, AsNobody).not_started.empty()) {
    GTEST_SKIP() << "nobody cannot start " << binary << " (a temporary folder only root may enter, or noexec)";
  }
  struct Case {
    std::string folder;               // made in a scratch folder, where the program runs
    std::vector<std::string> given;   // how the command line names it
    std::string shown;                // as the advice names it; @ for the scratch folder's path
  };
  const Case cases[] = {
      {"cv", {"cv"}, "cv"},
      {"my cv", {"my cv"}, "'my cv'"},
      {"it's", {"it's"}, "'it'\\''s'"},
      {"new\nline", {"new\nline"}, "\"$(printf 'new\\012line/')\""},
      {"-x", {"--", "-x"}, "./-x"},
      {"cv\x1b]2;owned\x07", {"cv\x1b]2;owned\x07"}, "\"$(printf 'cv\\033]2;owned\\007/')\""},
      {"J\xc3\xbcrgen $HOME `id`", {"J\xc3\xbcrgen $HOME `id`"}, "'J\xc3\xbcrgen $HOME `id`'"},
      {"started in", {}, "'@/started in'"},
  };
  for (const Case& c : cases) {
    const std::string what = testing::PrintToString(c.folder);
    testing_support::TempFolder scratch;
    const std::string folder = scratch.Path() + "/" + c.folder;
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << what;
    const std::string file = folder + "/VCRAFT.CFG";
    scratch.Write(c.folder + "/VCRAFT.CFG", "7,1,15,1,14,1\r\n");
    if (root) {
      ASSERT_EQ(::chown(scratch.Path().c_str(), kNobody, kNobody), 0);
      ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
      ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    std::vector<std::string> arguments = {"--set", "4,0,15,2.5,14,3"};
    arguments.insert(arguments.end(), c.given.begin(), c.given.end());
    const Result failed = RunProgram(arguments, c.given.empty() ? folder : scratch.Path(), as_user, binary);
    EXPECT_EQ(failed.status, 70) << what << ": " << failed.err;
    std::string shown = c.shown;
    if (const std::size_t at = shown.find('@'); at != std::string::npos) shown.replace(at, 1, scratch.Path());
    EXPECT_NE(failed.err.find("\nvcraft-colors: the colours in use, 4,0,15,2.5,14,3, were not saved; to save them: "
                              "vcraft-colors --set 4,0,15,2.5,14,3 " + shown + "\n"),
              std::string::npos)
        << what << ": " << failed.err;
    EXPECT_EQ(failed.err.rfind("Error 70  at pgm-ctr: 4140\n", 0), 0u) << failed.err;
    EXPECT_FALSE(HasRawControls(failed.err)) << testing::PrintToString(failed.err);
    EXPECT_EQ(scratch.Read(c.folder + "/VCRAFT.CFG"), "7,1,15,1,14,1\r\n") << what;
    // Once the file may be written, the advice saves the colours, run where
    // the program was.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    const Result again = RunAdvice(Advice(failed.err), binary, c.given.empty() ? folder : scratch.Path(), as_user);
    EXPECT_EQ(again.status, 0) << what << ": " << Advice(failed.err) << ": " << again.err;
    EXPECT_EQ(scratch.Read(c.folder + "/VCRAFT.CFG"), "4,0,15,2.5,14,3\r\n") << what;
    ::unlink(file.c_str());
  }
}

TEST(Command, ASetThatAnotherProgramsLockKeepsOutSaysHowToSaveTheColours) {
  testing_support::TempFolder folder;
  folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
  // Held by this process, which is another program to the one it starts.
  const int held = ::open((folder.Path() + "/VCRAFT.CFG").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
  const Result r = RunProgram({"--set", "4,0,15,2,14,3"}, folder.Path());
  ::close(held);
  EXPECT_EQ(r.status, 70) << r.err;
  EXPECT_EQ(r.err, "Error 70  at pgm-ctr: 4140\n"
                   "vcraft-colors: VCRAFT.CFG in the folder " + folder.Path() +
                   " was kept locked by another program, so it was not saved\n"
                   "vcraft-colors: the colours in use, 4,0,15,2,14,3, were not saved; to save them: "
                   "vcraft-colors --set 4,0,15,2,14,3 " + folder.Path() + "\n");
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
}

// In the child: the program on a kernel that keeps flocks and record locks
// in one list, as macOS and the BSDs do (support/one_list_preload.cpp).
void UnderOneLockList() {
  ::setenv("LD_PRELOAD", VCRAFT_ONE_LIST_PRELOAD, 1);
  // A program built with AddressSanitizer takes a library put before its own.
  const char* asan = std::getenv("ASAN_OPTIONS");
  ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
}

TEST(Command, OnOneLockListASaveAndAReadOfAnOldFileGoThrough) {
  testing_support::TempFolder folder;
  folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
  const std::string path = folder.Path() + "/VCRAFT.CFG";
  // The rule holds for a program under it: flock(1) is refused (its
  // status 42) a file that a record lock of another program holds.
  {
    const int held = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
    const Result flock = Execute("/bin/sh", {"-c", "command -v flock >/dev/null || exit 77; flock -n -E 42 VCRAFT.CFG true"},
                                 folder.Path(), UnderOneLockList);
    ::close(held);
    if (flock.status != 77) {
      EXPECT_EQ(flock.status, 42) << "the one-list rule is not in force: " << flock.err;
    }
  }
  // Over an old file: its own record lock must not keep out its own flock.
  const Result saved = RunProgram({"--set", "4,0,15,2,14,3"}, folder.Path(), UnderOneLockList);
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "4,0,15,2,14,3\r\n");
  const Result shown = RunProgram({"--show"}, folder.Path(), UnderOneLockList);
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out.substr(0, 13), "4,0,15,2,14,3");
  EXPECT_EQ(folder.Entries().size(), 1u);
}

// Another program's lock of each kind still holds it off, to error 70.
class OnOneLockList : public testing::TestWithParam<testing_support::NamedOtherLock> {};

TEST_P(OnOneLockList, AnotherProgramsLockIsError70AndTheFileStays) {
  testing_support::TempFolder folder;
  folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
  testing_support::LockOfAnotherProcess other(folder.Path() + "/VCRAFT.CFG", GetParam().how, true);
  if (!other.Held() && GetParam().how == testing_support::OtherLock::FlockCommand) {
    GTEST_SKIP() << "no flock command here (util-linux)";
  }
  ASSERT_TRUE(other.Held());
  const Result r = RunProgram({"--set", "1,2,3,4,5,6"}, folder.Path(), UnderOneLockList);
  EXPECT_EQ(r.status, 70) << r.err;
  EXPECT_NE(r.err.find("was kept locked by another program, so it was not saved"), std::string::npos) << r.err;
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
  EXPECT_EQ(folder.Entries().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Command, OnOneLockList, testing::ValuesIn(testing_support::kOtherLocks),
                         [](const testing::TestParamInfo<testing_support::NamedOtherLock>& kind) {
                           return std::string(kind.param.id);
                         });

TEST(Command, AFolderThatDoesNotExistIsSaidPlainlyAndNothingIsMade) {
  testing_support::TempFolder home;
  const std::string cv = home.Path() + "/cv";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--set", "0,15,15,0,15,0", cv}, {"--show", cv}, {cv}, {"--set", "0,15,15,0,15,0", "cv"},
        {"--set", "0,15,15,0,15,0", cv + "/deeper"}}) {
    const Result r = RunProgram(arguments, home.Path());
    const std::string& named = arguments.back();
    EXPECT_EQ(r.status, 2) << named;
    EXPECT_EQ(r.err, "vcraft-colors: the folder " + named + " does not exist\n");
    EXPECT_TRUE(r.out.empty());
    EXPECT_TRUE(home.Entries().empty()) << named;
  }
}

TEST(Command, TheDocumentedSetUpScriptWorksOnANewAccount) {
  // The script as the page on using it shows it, run with a HOME that holds
  // nothing and the program found on PATH.
  std::ifstream page(std::string(VCRAFT_SOURCE_DIR) + "/docs/using.md");
  ASSERT_TRUE(page.good());
  std::string line, script;
  bool in = false;
  while (std::getline(page, line)) {
    if (line == "    #!/bin/sh") in = true;
    if (in && line.rfind("    ", 0) != 0 && !line.empty()) break;
    if (in) script += line.empty() ? "\n" : line.substr(4) + "\n";
  }
  ASSERT_NE(script.find("vcraft-colors --set"), std::string::npos) << script;
  testing_support::TempFolder home;
  home.Write("setup", script);
  const std::string binary = kBinary;
  const std::string bin_folder = binary.substr(0, binary.rfind('/'));
  const Result r = RunProgram({home.Path() + "/setup"}, home.Path(), [&] {
    ::setenv("PATH", (bin_folder + ":/usr/bin:/bin").c_str(), 1);
  }, "/bin/sh");
  EXPECT_EQ(r.status, 0) << script << r.err;
  EXPECT_EQ(home.Read("cv/VCRAFT.CFG"), "0,15,15,0,15,0\r\n") << script;
  ::unlink((home.Path() + "/cv/VCRAFT.CFG").c_str());
  ::unlink((home.Path() + "/setup").c_str());
}

TEST(Command, SetInAFolderThatCannotBeWrittenKeepsTheOldFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  testing_support::TempFolder folder;
  folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
  ::chmod((folder.Path() + "/VCRAFT.CFG").c_str(), 0644);
  ::chmod(folder.Path().c_str(), 0555);
  const Result r = RunAsNobody({"--set", "0,15,15,0,15,0", folder.Path()});
  if (!r.not_started.empty()) GTEST_SKIP() << r.not_started;
  // Nor may nobody write root's 0644 file, so it is refused as read-only.
  EXPECT_EQ(r.status, 70) << r.err;
  EXPECT_NE(r.err.find("VCRAFT.CFG in the folder " + folder.Path() + " is read-only, so it was not saved"),
            std::string::npos)
      << r.err;
  ::chmod(folder.Path().c_str(), 0755);
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
}

TEST(Command, RootSavesNoFileThroughAnotherUsersLinkButReadsThroughIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  testing_support::TempFolder folder;
  folder.Write("root-only.cfg", "7,1,15,1,14,1\r\n");
  ::chmod((folder.Path() + "/root-only.cfg").c_str(), 0600);
  const std::string link = folder.Path() + "/VCRAFT.CFG";
  ASSERT_EQ(::symlink("root-only.cfg", link.c_str()), 0);
  ASSERT_EQ(::lchown(link.c_str(), 1000, 1000), 0);
  const Result shown = RunProgram({"--show", folder.Path()});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, "7,1,15,1,14,1\n");
  const Result set = RunProgram({"--set", "0,15,15,0,15,0", folder.Path()});
  EXPECT_EQ(set.status, 70) << set.err;
  const std::string first_line = set.err.substr(0, set.err.find('\n'));
  EXPECT_EQ(first_line, "Error 70  at pgm-ctr: 4140");  // no blank at the end of the line
  EXPECT_NE(set.err.find("vcraft-colors: the link " + link + " belongs to user 1000"), std::string::npos) << set.err;
  EXPECT_EQ(folder.Read("root-only.cfg"), "7,1,15,1,14,1\r\n");
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"VCRAFT.CFG", "root-only.cfg"}));
}

TEST(Command, AReadOnlyFileIsNotSavedExceptByRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  testing_support::TempFolder folder;
  const std::string path = folder.Path() + "/VCRAFT.CFG";
  folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
  ASSERT_EQ(::chown(folder.Path().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);  // its owner's chmod 444
  const Result mine = RunAsNobody({"--set", "0,15,15,0,15,0", folder.Path()});
  if (!mine.not_started.empty()) GTEST_SKIP() << mine.not_started;
  EXPECT_EQ(mine.status, 70) << mine.err;
  EXPECT_NE(mine.err.find("VCRAFT.CFG in the folder " + folder.Path() + " is read-only, so it was not saved"),
            std::string::npos)
      << mine.err;
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
  const Result root = RunProgram({"--set", "0,15,15,0,15,0", folder.Path()});
  EXPECT_EQ(root.status, 0) << root.err;
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "0,15,15,0,15,0\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(st.st_uid, kNobody);
}

TEST(Command, SetWaitsForAFlockOfAScriptAndGivesUpAfterFiveSeconds) {
  // A script that orders its edits with flock(1) holds the file the whole time.
  testing_support::TempFolder folder;
  folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
  testing_support::LockOfAnotherProcess script(folder.Path() + "/VCRAFT.CFG", testing_support::OtherLock::FlockCommand,
                                               true);
  if (!script.Held()) GTEST_SKIP() << "no flock command here (util-linux)";
  const auto start = std::chrono::steady_clock::now();
  const Result r = RunProgram({"--set", "0,15,15,0,15,0", folder.Path()});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4500));
  EXPECT_EQ(r.status, 70) << r.err;
  EXPECT_NE(r.err.find("Error 70"), std::string::npos) << r.err;
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
}

TEST(Command, AnEndSignalWhileSetWaitsForALockWaitsForTheSave) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    testing_support::TempFolder folder;
    folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
    auto script = std::make_unique<testing_support::LockOfAnotherProcess>(
        folder.Path() + "/VCRAFT.CFG", testing_support::OtherLock::FlockCommand, true);
    if (!script->Held()) GTEST_SKIP() << "no flock command here (util-linux)";
    int pid_pipe[2];
    ASSERT_EQ(::pipe2(pid_pipe, O_CLOEXEC), 0);
    Result r;
    std::thread run([&] {
      r = RunProgram({"--set", "0,15,15,0,15,0", folder.Path()}, {}, [&] {
        const pid_t me = ::getpid();
        if (::write(pid_pipe[1], &me, sizeof me) != sizeof me) ::_exit(125);
      });
    });
    pid_t program = -1;
    ASSERT_EQ(::read(pid_pipe[0], &program, sizeof program), static_cast<ssize_t>(sizeof program));
    ::close(pid_pipe[0]);
    ::close(pid_pipe[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // waiting for the lock by now
    ::kill(program, signal);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n") << strsignal(signal) << ": saved through the lock";
    script.reset();  // the script is done: the save goes on
    run.join();
    EXPECT_EQ(r.status, 0) << strsignal(signal) << ": " << r.err;
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), "0,15,15,0,15,0\r\n") << strsignal(signal);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
  }
}

TEST(Command, SetsAndShowsAtOnceOnAHardLinkedFileNeverSeeAMixedRecord) {
  // Rounds of two --set and a --show started at the same instant on a file
  // rewritten in place: every --show prints one of the records, and the
  // file ends each round as one of them.
  testing_support::TempFolder folder;
  folder.Write("VCRAFT.CFG", "31,15,31,15,31,15\r\n");
  ASSERT_EQ(::link((folder.Path() + "/VCRAFT.CFG").c_str(), (folder.Path() + "/other").c_str()), 0);
  const std::vector<std::string> values = {"31,15,31,15,31,15", "1,2,3,4,5,6"};
  std::vector<std::string> failures;
  for (int round = 0; round < 100 && failures.empty(); ++round) {
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    start.tv_nsec += 20'000'000;
    if (start.tv_nsec >= 1'000'000'000) {
      start.tv_sec += 1;
      start.tv_nsec -= 1'000'000'000;
    }
    const auto at_start = [start] { ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &start, nullptr); };
    std::vector<Result> results(3);
    std::vector<std::thread> runs;
    for (std::size_t i = 0; i < 2; ++i) {
      runs.emplace_back([&, i] { results[i] = RunProgram({"--set", values[i], folder.Path()}, {}, at_start); });
    }
    runs.emplace_back([&] { results[2] = RunProgram({"--show", folder.Path()}, {}, at_start); });
    for (std::thread& run : runs) run.join();
    for (std::size_t i = 0; i < 2; ++i) {
      if (results[i].status != 0) failures.push_back("--set: " + std::to_string(results[i].status) + " " + results[i].err);
    }
    const std::string shown = results[2].out.empty() ? "" : results[2].out.substr(0, results[2].out.size() - 1);
    if (results[2].status != 0 || std::find(values.begin(), values.end(), shown) == values.end()) {
      failures.push_back("--show: " + std::to_string(results[2].status) + " " + testing::PrintToString(results[2].out) +
                         " " + results[2].err);
    }
    const std::string now = folder.Read("other");
    if (now != values[0] + "\r\n" && now != values[1] + "\r\n") failures.push_back("file: " + testing::PrintToString(now));
  }
  EXPECT_TRUE(failures.empty()) << failures.front();
}

}  // namespace
}  // namespace e2e
