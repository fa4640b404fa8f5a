#include "host/posix/leftover_name.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/posix/process.h"

namespace host::posix::leftover {

namespace {

// Every signal whose default ends the process, but those that wait for a
// save (INT, TERM, HUP), SIGKILL, which nothing can take, and SIGXFSZ, which
// the program ignores.
constexpr int kEndingSignals[] = {SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                  SIGSYS,  SIGTRAP, SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,    SIGILL};
constexpr std::size_t kSignals = sizeof kEndingSignals / sizeof kEndingSignals[0];

// All the handler touches, filled in with the signals blocked.
struct Noted {
  volatile sig_atomic_t armed = 0;
  int dir = -1;
  char name[NAME_MAX + 1] = {};
  dev_t device = 0;
  ino_t inode = 0;
  bool put_in[kSignals] = {};  // a handler of ours stands for that signal
};
Noted g_noted;

void OnEndingSignal(int signal) {
  // EndBySignal removes the name before the default action ends the process.
  EndBySignal(signal);
}

sigset_t EndingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

Hold::Hold() {
  const sigset_t set = EndingSet();
  sigemptyset(&before_);
  ::sigprocmask(SIG_BLOCK, &set, &before_);
}

Hold::~Hold() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

void Note(int dir, const std::string& name, int fd) {
  struct stat st {};
  if (name.empty() || name.size() >= sizeof g_noted.name || ::fstat(fd, &st) != 0) return;
  const Hold hold;
  g_noted.device = st.st_dev;
  g_noted.inode = st.st_ino;
  std::memcpy(g_noted.name, name.c_str(), name.size() + 1);
  g_noted.dir = dir;
  g_noted.armed = 1;
  for (std::size_t i = 0; i < kSignals; ++i) {
    struct sigaction now {};
    if (g_noted.put_in[i] || ::sigaction(kEndingSignals[i], nullptr, &now) != 0) continue;
    if ((now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != SIG_DFL) continue;
    struct sigaction ours {};
    ours.sa_handler = OnEndingSignal;
    sigfillset(&ours.sa_mask);
    g_noted.put_in[i] = ::sigaction(kEndingSignals[i], &ours, nullptr) == 0;
  }
}

void Forget() {
  const Hold hold;
  g_noted.armed = 0;
  for (std::size_t i = 0; i < kSignals; ++i) {
    if (!g_noted.put_in[i]) continue;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(kEndingSignals[i], &standard, nullptr);
    g_noted.put_in[i] = false;
  }
}

void RemoveNow() {
  if (g_noted.armed == 0) return;
  g_noted.armed = 0;
  const int saved = errno;
  // Another program's file that took the name meanwhile stays.
  struct stat st {};
  if (::fstatat(g_noted.dir, g_noted.name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == g_noted.device &&
      st.st_ino == g_noted.inode) {
    ::unlinkat(g_noted.dir, g_noted.name, 0);
  }
  errno = saved;
}

}  // namespace host::posix::leftover
