// The real program at the terminal's edges: every signal, huge and tiny
// terminals, terminals that cannot show it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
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
constexpr const char* kConfig = "7,1,15,1,14,1\r\n";

// The signals that dump core leave none behind.
bool LaunchWithoutCores(PtyTerminal& t, const testing_support::TempFolder& folder,
                        const std::map<std::string, std::string>& environment = {}) {
  t.BeforeExec([] {
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
  });
  return Launch(t, folder, kConfig, environment);
}

void ExpectHandedBack(const PtyTerminal& t, const std::string& what) { EXPECT_EQ(NotHandedBack(t), "") << what; }

TEST(TerminalEdges, EverySignalThatEndsTheProgramFirstHandsTheTerminalBack) {
  // Then the program ends by that same signal, so that its parent sees it.
  const int signals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                         SIGPROF, SIGXCPU, SIGTRAP, SIGSYS,  SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT};
  for (int signal : signals) {
    testing_support::TempFolder folder;
    PtyTerminal t;
    ASSERT_TRUE(LaunchWithoutCores(t, folder)) << strsignal(signal);
    t.Settle();
    t.Signal(signal);
    ASSERT_TRUE(t.Wait()) << strsignal(signal);
    EXPECT_EQ(t.EndingSignal(), signal) << strsignal(signal);
    ExpectHandedBack(t, strsignal(signal));
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), kConfig) << strsignal(signal);
  }
}

TEST(TerminalEdges, ASignalWhileTheTerminalIsBeingSetUpStillHandsItBackAndEndsByIt) {
  // Curses changes the terminal in steps (modes, alternate screen, cursor)
  // in the first milliseconds; a signal between any two of them must still
  // find the terminal restorable. Each signal is sent at a range of moments
  // after the start, then at the first output and at the first change of
  // the modes, which no timing on a loaded machine can skip.
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM};
  struct Moment {
    std::string what;
    std::function<bool(PtyTerminal&)> reached;  // waits for it; false if it never comes
  };
  std::vector<Moment> moments;
  for (const int us : {0, 100, 250, 500, 750, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 5000, 6000, 8000, 11000,
                       15000, 25000}) {
    moments.push_back({"after " + std::to_string(us) + " us", [us](PtyTerminal&) {
                         std::this_thread::sleep_for(std::chrono::microseconds(us));
                         return true;
                       }});
  }
  moments.push_back({"at the first output", [](PtyTerminal& t) {
                       return t.WaitUntil([&] { return t.BytesReceived() > 0; });
                     }});
  moments.push_back({"at the first change of the modes", [](PtyTerminal& t) {
                       const auto limit = std::chrono::steady_clock::now() + 5s;
                       while (SameModes(t.Modes(), t.ModesBefore())) {
                         if (std::chrono::steady_clock::now() > limit) return false;
                       }
                       return true;
                     }});
  for (const int signal : signals) {
    for (const Moment& moment : moments) {
      const std::string what = std::string(strsignal(signal)) + " " + moment.what;
      testing_support::TempFolder folder;
      folder.Write("VCRAFT.CFG", kConfig);
      PtyTerminal t;
      t.BeforeExec([] {
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
      });
      t.Start(kBinary, folder.Path());
      ASSERT_TRUE(moment.reached(t)) << what;
      t.Signal(signal);
      ASSERT_TRUE(t.Wait(10s)) << what;
      EXPECT_EQ(t.EndingSignal(), signal) << what << "; exit status " << *t.Wait() << "\n" << t.Stderr();
      ExpectHandedBack(t, what);
      EXPECT_EQ(folder.Read("VCRAFT.CFG"), kConfig) << what;
    }
  }
}

TEST(TerminalEdges, AHugeTerminalCostsNoMoreThanAnOrdinaryOne) {
  // Each huge terminal against the peak on 80 x 25, measured first, and all
  // under a bound. The sanitizers' shadow memory and quarantine take room of
  // their own, and grow with each source file linked in, so the bound there
  // is looser.
  struct Size {
    int rows, columns;
  };
#if defined(__SANITIZE_ADDRESS__)
  constexpr long kPeakBound = 40 * 1024;
#else
  constexpr long kPeakBound = 16 * 1024;
#endif
  long ordinary = -1;
  for (const Size size : {Size{25, 80}, Size{25, 32768}, Size{1000, 1000}}) {
    const std::string what = std::to_string(size.rows) + " x " + std::to_string(size.columns);
    testing_support::TempFolder folder;
    PtyTerminal t(size.rows, size.columns);
    ASSERT_TRUE(LaunchWithoutCores(t, folder)) << what;
    EXPECT_EQ(t.Row(22).substr(0, 2), "  ");
    const long peak = t.PeakKilobytes();
    if (ordinary < 0) {
      ordinary = peak;
    } else {
      EXPECT_LT(peak, ordinary + 1024) << what << " against " << ordinary << " KiB on 80 x 25";
    }
    EXPECT_LT(peak, kPeakBound) << what;
    t.Send("\x1bOR");
    EXPECT_EQ(t.Wait(), 0);
  }
}

TEST(TerminalEdges, KeysWaitWhileTheTerminalIsTooSmallAndActOnceItShowsAgain) {
  testing_support::TempFolder folder;
  PtyTerminal t;
  ASSERT_TRUE(LaunchWithoutCores(t, folder));
  t.Settle();
  t.Resize(20, 60);
  ASSERT_TRUE(t.WaitForText("needs at least 80 x 25")) << t.Screen();
  t.Send("\x1bOP");
  for (char c : std::string("1,2,3,4,5,6\r")) t.Send(std::string(1, c));
  t.Send("\x1b[21~");
  t.Settle(300ms);
  EXPECT_FALSE(t.Wait(0ms)) << "F10 acted unseen";
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), kConfig);
  // Back at 80 x 25 the keys act, in the order of the key traps: F1 first,
  // and F10 at the first check point of its entry, saving the scheme in use.
  t.Resize(25, 80);
  EXPECT_EQ(t.Wait(), 0) << t.Screen();
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), kConfig);

  // Signals still end it meanwhile.
  testing_support::TempFolder other;
  PtyTerminal small;
  ASSERT_TRUE(LaunchWithoutCores(small, other));
  small.Resize(20, 60);
  ASSERT_TRUE(small.WaitForText("needs at least 80 x 25"));
  small.Signal(SIGTERM);
  ASSERT_TRUE(small.Wait());
  EXPECT_EQ(small.EndingSignal(), SIGTERM);
}

TEST(TerminalEdges, F3EndsTheProgramAtOnceWhileTheTerminalIsTooSmall) {
  // With F1 and F10 typed before it, and waiting: nothing saved, nothing
  // left of the program on the terminal, and nothing of the keys left to
  // the shell.
  const std::string before[] = {"", "\x1bOP\x1b[21~a"};
  for (const std::string& keys : before) {
    testing_support::TempFolder folder;
    PtyTerminal t;
    // F10 would write the file as 8,1,15,1,14,1.
    ASSERT_TRUE(Launch(t, folder, "7.6,1,15,1,14,1\n"));
    t.Settle();
    t.Resize(20, 60);
    ASSERT_TRUE(t.WaitForText("or press F3 to quit.")) << t.Screen();
    for (std::size_t at = 0; at < keys.size();) {
      const std::size_t length = keys[at] == '\x1b' ? (keys[at + 2] == '2' ? 5 : 3) : 1;
      t.Send(keys.substr(at, length));
      at += length;
    }
    t.Settle(200ms);
    t.Send("\x1bOR");
    EXPECT_EQ(t.Wait(), 0) << testing::PrintToString(keys) << "\n" << t.Screen();
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7.6,1,15,1,14,1\n");
    EXPECT_EQ(NotHandedBack(t), "");
    EXPECT_EQ(t.TakeUnread(), "");
  }
}

TEST(TerminalEdges, ClosingTheTerminalEndsTheProgramEvenWithNoHangupSignal) {
  // The kernel sends SIGHUP for a closed terminal to the session leader
  // only; a shell that ignores HUP passes none on. Here the session leader is
  // such a shell, and the program, its child, must see the hangup on the
  // terminal itself: while the preview shows, in the middle of an entry,
  // and while the notice of a terminal too small shows and no key is read.
  for (const std::string what : {"preview", "entry", "too small"}) {
    const bool too_small = what == "too small";
    testing_support::TempFolder folder;
    folder.Write("VCRAFT.CFG", kConfig);
    PtyTerminal t;
    t.BeforeExec([] {
      const pid_t program = ::fork();
      if (program == 0) return;  // the child goes on to run the program
      ::signal(SIGHUP, SIG_IGN);
      int status = 0;
      while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
      }
      if (WIFSIGNALED(status)) {
        ::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
      }
      ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
    });
    t.Start(kBinary, folder.Path());
    ASSERT_TRUE(t.WaitForText("f10 Quit And Save")) << what;
    if (too_small) {
      t.Resize(20, 60);
      ASSERT_TRUE(t.WaitForText("needs at least 80 x 25")) << t.Screen();
    }
    if (what == "entry") {
      t.Send("\x1bOP");
      ASSERT_TRUE(t.WaitForText("Enter six color values")) << t.Screen();
      t.Send("1,2");
    }
    t.Settle();
    t.Hangup();
    const std::optional<int> status = t.Wait(10s);
    if (!status) ::kill(-t.Pid(), SIGKILL);  // the shell's process group: the program too
    ASSERT_TRUE(status) << what << ": still running after the terminal was closed";
    EXPECT_EQ(t.EndingSignal(), SIGHUP) << what << "; exit status " << *status << "\n" << t.Stderr();
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), kConfig) << what;
  }
}

TEST(TerminalEdges, KeysAsTmuxScreenAndRxvtSendThem) {
  // tmux and screen: an Esc and the next keys in one burst. The Esc clears
  // the line, and the keys after it are typed.
  {
    testing_support::TempFolder folder;
    PtyTerminal t;
    ASSERT_TRUE(LaunchWithoutCores(t, folder));
    t.Send("\x1bOP");
    ASSERT_TRUE(t.WaitForText("Enter six color values")) << t.Screen();
    t.Send("9,9\x1b" "1,2,3,4,5,6\r");
    t.Send("\x1b[21~");
    EXPECT_EQ(t.Wait(), 0);
    EXPECT_EQ(folder.Read("VCRAFT.CFG"), "1,2,3,4,5,6\r\n");
  }
  // urxvt: CSI 23 ~ is Shift-F1.
  {
    testing_support::TempFolder folder;
    PtyTerminal t;
    ASSERT_TRUE(LaunchWithoutCores(t, folder, {{"TERM", "rxvt-unicode"}})) << t.Screen() << t.Stderr();
    t.Send("\x1b[23~");
    EXPECT_TRUE(t.WaitForText("Enter six color values")) << t.Screen();
  }
}

TEST(TerminalEdges, ATerminalThatCannotShowTheScreenIsRefusedSayingWhy) {
  struct Case {
    const char* term;
    const char* says;
    bool rare = false;  // its entry comes with ncurses-term
  };
  const Case cases[] = {
      {"dumb", "TERM=dumb cannot place the cursor, which the screen needs"},
      // It places the cursor but has no way to clear the screen.
      {"avatar", "TERM=avatar cannot clear the screen, which the screen needs", true},
      {"no-such-terminal", "TERM=no-such-terminal is not a terminal type known to this system"},
      {"", "TERM is not set"},
      // The name is shown, but cannot drive the terminal.
      {"x\x1b[31m", "TERM=x\\e[31m is not a terminal type known to this system"},
  };
  std::string not_run;
  for (const Case& c : cases) {
    // An entry this system lacks would be refused for another reason.
    if (c.rare && !TerminfoHas(c.term)) {
      not_run += std::string(" ") + c.term;
      continue;
    }
    testing_support::TempFolder folder;
    folder.Write("VCRAFT.CFG", kConfig);
    PtyTerminal t;
    t.Start(kBinary, folder.Path(), {{"TERM", c.term}});
    EXPECT_EQ(t.Wait(), 2) << c.term;
    EXPECT_NE(t.Stderr().find(c.says), std::string::npos) << t.Stderr();
    EXPECT_TRUE(SameModes(t.Modes(), t.ModesBefore())) << c.term;
  }
  if (!not_run.empty()) GTEST_SKIP() << "no terminfo entry (install ncurses-term) for:" << not_run;
}

TEST(TerminalEdges, TooFewFileDescriptorsAreNotAnUnknownTerminal) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' run-time needs descriptors of its own and reports false faults without them";
#endif
  // From the smallest limit the program loads under, up: each start refused
  // for want of descriptors says so, until one has enough to show the screen.
  bool started = false;
  for (int limit = 4; limit <= 16 && !started; ++limit) {
    testing_support::TempFolder folder;
    folder.Write("VCRAFT.CFG", kConfig);
    PtyTerminal t;
    t.BeforeExec([limit] {
      ::close_range(3, ~0U, 0);  // only the terminal and stderr, whatever the test runner holds open
      const rlimit files{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      ::setrlimit(RLIMIT_NOFILE, &files);
    });
    t.Start(kBinary, folder.Path());
    const auto shown = [&] { return t.Screen().find("f10 Quit And Save") != std::string::npos; };
    ASSERT_TRUE(t.WaitUntil([&] { return shown() || !t.Stderr().empty(); }, 10s)) << limit;
    if (shown()) {
      started = true;
      t.Send("\x1bOR");  // F3
      EXPECT_EQ(t.Wait(), 0) << limit;
      continue;
    }
    ASSERT_EQ(t.Wait(), 2) << limit << ": " << t.Stderr();
    const std::string err = t.Stderr();
    EXPECT_NE(err.find("Too many open files; ulimit -n is " + std::to_string(limit)), std::string::npos) << err;
    EXPECT_EQ(err.find("terminal type"), std::string::npos) << err;
    EXPECT_TRUE(SameModes(t.Modes(), t.ModesBefore())) << limit;
  }
  EXPECT_TRUE(started) << "the screen did not start even with 16 descriptors";
}

}  // namespace
}  // namespace e2e
