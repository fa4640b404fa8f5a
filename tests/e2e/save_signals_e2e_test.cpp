// The real program, ended mid-save by a signal that ends it: strace delivers
// the signal at the record's write. The program ends by that signal, and the
// save leaves nothing behind but the file, old or new and whole.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/launch.h"
#include "e2e/pty_terminal.h"
#include "support/temp_folder.h"

namespace e2e {
namespace {

constexpr const char* kBinary = VCRAFT_BINARY;
constexpr const char* kStrace = "/usr/bin/strace";
constexpr const char* kOld = "7,1,15,1,14,1\r\n";
constexpr const char* kNew = "1,2,3,4,5,6\r\n";

// Whether strace runs here and can tamper with a system call: a container
// may forbid tracing. Its trace goes to `log`.
bool StraceInjects(const std::string& log) {
  if (::access(kStrace, X_OK) != 0) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl(kStrace, kStrace, "-o", log.c_str(), "-e", "trace=getpid", "-e", "inject=getpid:retval=42", "/bin/true",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SaveSignals, ASignalThatEndsTheProgramMidSaveLeavesNothingOfTheSave) {
  testing_support::TempFolder logs;  // strace's, apart from the folder saved in
  const std::string log = logs.Path() + "/strace.log";
  if (!StraceInjects(log)) GTEST_SKIP() << "strace (package strace) is missing here, or may not trace";
  struct Signal {
    int number;
    const char* name;
  };
  const Signal signals[] = {{SIGQUIT, "SIGQUIT"}, {SIGUSR1, "SIGUSR1"}, {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}};
  struct Run {
    bool screen, exists;  // F10 on the screen, else --set; a file there before
  };
  // The screen needs a file to start from.
  const Run runs[] = {{false, false}, {false, true}, {true, true}};
  for (const Signal& signal : signals) {
    for (const auto [screen, exists] : runs) {
      const std::string what = std::string(signal.name) + (screen ? ", F10 on the screen" : ", --set") +
                               (exists ? ", a file there" : ", no file");
      testing_support::TempFolder folder;
      if (exists) folder.Write("VCRAFT.CFG", kOld);
      // The record's write is the save's first pwrite: the screen writes
      // with write, and the file is read with read.
      std::vector<std::string> arguments = {"-o", log, "-e", "trace=pwrite64",
                                            "-e", std::string("inject=pwrite64:signal=") + signal.name + ":when=1",
                                            kBinary};
      if (!screen) arguments.insert(arguments.end(), {"--set", "1,2,3,4,5,6"});
      arguments.push_back(folder.Path());
      PtyTerminal t;
      t.BeforeExec([] {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
      });
      t.Start(kStrace, folder.Path(), {}, arguments);
      if (screen) {
        ASSERT_TRUE(t.WaitForText(kStatusEnd)) << what << "\n" << t.Screen();
        t.Send("\x1b[21~");  // F10
      }
      const auto status = t.Wait(std::chrono::milliseconds(10000));
      ASSERT_TRUE(status.has_value()) << what;
      EXPECT_EQ(t.EndingSignal(), signal.number) << what << ": status " << *status << "\n" << t.Stderr();
      EXPECT_EQ(folder.Entries(), exists ? std::vector<std::string>{"VCRAFT.CFG"} : std::vector<std::string>{}) << what;
      if (exists) {
        const std::string now = folder.Read("VCRAFT.CFG");
        EXPECT_TRUE(now == kOld || now == kNew) << what << ": " << testing::PrintToString(now);
      }
    }
  }
}

}  // namespace
}  // namespace e2e
