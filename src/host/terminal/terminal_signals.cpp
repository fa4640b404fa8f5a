#include "host/terminal/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "host/posix/leftover_name.h"
#include "host/posix/process.h"

namespace host::terminal::signals {

namespace {

// Everything the handlers touch, in one place, filled in before any handler
// can run.
struct SignalState {
  int wake_pipe[2] = {-1, -1};
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t answers = 0;   // the terminal answers kAskForAnswer
  volatile sig_atomic_t awaiting = 0;  // an answer is still to come
  volatile sig_atomic_t resumed = 0;  // the process went on after a stop
  struct termios saved_termios {};
  bool have_termios = false;
  int in_fd = STDIN_FILENO;
  int out_fd = STDOUT_FILENO;
  // The prepared restore, written as it is: the program's hand-back (its
  // modes undone, the colours reset, the screen cleared), then curses's
  // cnorm and rmcup.
  char hand_back[256] = {};
  std::size_t hand_back_length = 0;
  char restore[256] = {};
  std::size_t restore_length = 0;
  char after[64] = {};  // then the user's cursor shape
  std::size_t after_length = 0;
  // Around a stop: the modes undone and made again, and curses's own handler.
  char stop_before[128] = {};
  std::size_t stop_before_length = 0;
  char stop_after[128] = {};
  std::size_t stop_after_length = 0;
  struct sigaction curses_stop {};
  bool stop_wrapped = false;
  posix::EndRequests* ends = nullptr;
  bool live = false;
};
SignalState g_signals;
// By when the answer still to come is due, on the monotonic clock: written by
// the program, read by a handler (an atomic cannot be copied with the rest).
std::atomic<std::int64_t> g_answer_due{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "a handler reads the deadline");

// Asked to end: taken by posix::EndRequests, blocked here with the others.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Every other signal whose default action ends the process: the terminal is
// handed back first, then the signal does what it would have done.
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL,  SIGQUIT, SIGPIPE, SIGUSR1,
                                 SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGTRAP, SIGSYS};

alignas(16) char g_signal_stack[64 * 1024];

void Wake() {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(g_signals.wake_pipe[1], &byte, 1);
}

void OnResize(int) {
  const int saved = errno;
  g_signals.resized = 1;
  Wake();
  errno = saved;
}

// Async-signal-safe.
void Write(const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(g_signals.out_fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe: the program's modes off and the screen in the
// terminal's own colours, the main screen and a visible cursor, the user's
// cursor shape.
void WriteRestore() {
  Write(g_signals.hand_back, g_signals.hand_back_length);
  Write(g_signals.restore, g_signals.restore_length);
  Write(g_signals.after, g_signals.after_length);
}

void PutModesBack() {
  if (g_signals.have_termios) ::tcsetattr(g_signals.in_fd, TCSANOW, &g_signals.saved_termios);
}

std::int64_t MonotonicNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Async-signal-safe: reads and drops the input up to `due` answers
// (CSI ? ... c), the first of them by `first_by`, the rest by `rest_by`:
// how many did not come.
int DropUntilAnswers(int due, std::int64_t first_by, std::int64_t rest_by) {
  const int asked = due;
  enum { kNone, kEsc, kCsi, kAnswer } state = kNone;
  while (due > 0) {
    const std::int64_t left = (due == asked ? first_by : rest_by) - MonotonicNow();
    if (left <= 0) return due;
    pollfd fd{g_signals.in_fd, POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(left / 1'000'000) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (ready > 0 && (fd.revents & POLLIN) == 0)) return due;  // gone
    if (ready == 0) continue;  // the bound is looked at again
    char buffer[256];
    const ssize_t n = ::read(g_signals.in_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return due;
    for (ssize_t i = 0; i < n && due > 0; ++i) {
      const char c = buffer[i];
      if (c == '\x1b') {
        state = kEsc;
      } else if (state == kEsc) {
        state = c == '[' ? kCsi : kNone;
      } else if (state == kCsi) {
        state = c == '?' ? kAnswer : kNone;
      } else if (state == kAnswer && c == 'c') {
        --due;
        state = kNone;
      } else if (state == kAnswer && (c < 0x30 || c > 0x3F)) {
        state = kNone;
      }
    }
  }
  return due;
}

// Async-signal-safe, with the program's own modes undone: the terminal asked
// once more, and its input dropped up to that answer and the one still due,
// so that no mouse report nor answer is left to the shell. An answer still
// due keeps its own bound: a terminal that answers nothing costs no second
// wait. What was taken is no longer to come.
void DropAnswersDue() {
  if (g_signals.answers == 0) return;
  const bool outstanding = g_signals.awaiting != 0;
  const std::int64_t now = MonotonicNow();
  const std::int64_t first_by = outstanding ? g_answer_due.load() : now + kAnswerWaitNs;
  Write(kAskForAnswer.data(), kAskForAnswer.size());
  const int missing = DropUntilAnswers(outstanding ? 2 : 1, first_by, now + kAnswerWaitNs);
  g_signals.awaiting = 0;
  if (missing > 0) g_signals.answers = 0;  // quiet past the bound: taken to answer nothing
}

// Curses's handler calls endwin, stops the process and takes the terminal
// again once it goes on; the modes curses does not know of go round it. A
// mouse report or an answer sent before the modes were undone would reach
// the shell: the terminal is asked once more, and everything up to its
// answer is dropped.
void OnStop(int signal) {
  const int saved = errno;
  Write(g_signals.stop_before, g_signals.stop_before_length);
  DropAnswersDue();
  g_signals.curses_stop.sa_handler(signal);
  Write(g_signals.stop_after, g_signals.stop_after_length);
  // The terminal may be another one now (a multiplexer attached elsewhere).
  g_signals.resumed = 1;
  g_signals.resized = 1;
  Wake();
  errno = saved;
}

bool Copy(std::string_view from, char* to, std::size_t room, std::size_t& length) {
  if (from.size() > room) return false;
  std::memcpy(to, from.data(), from.size());
  length = from.size();
  return true;
}

// Runs with every signal blocked: hand the terminal back, its answers
// still due read rather than left to the shell, then end as the signal says.
void OnFatalSignal(int signal) {
  const int saved = errno;
  // A save's half-made name goes before the wait for answers, which may be long.
  posix::leftover::RemoveNow();
  WriteRestore();
  DropAnswersDue();  // in the program's own input modes, which read at once
  PutModesBack();
  posix::EndBySignal(signal);
  errno = saved;  // a signal whose default is to stop, not end, comes back here
}

void Handle(int signal, void (*handler)(int)) { posix::HandleSignal(signal, handler, handler == OnResize); }

}  // namespace

sigset_t Taken() {
  sigset_t taken;
  sigemptyset(&taken);
  for (int signal : kEndSignals) sigaddset(&taken, signal);
  for (int signal : kFatalSignals) sigaddset(&taken, signal);
  sigaddset(&taken, SIGWINCH);
  sigaddset(&taken, SIGTSTP);
  return taken;
}

bool Live() { return g_signals.live; }

void Install(int in_fd, int out_fd, posix::EndRequests& ends) {
  g_signals = SignalState{};
  g_answer_due.store(0);
  g_signals.ends = &ends;
  g_signals.in_fd = in_fd;
  g_signals.out_fd = out_fd;
  g_signals.have_termios = ::tcgetattr(in_fd, &g_signals.saved_termios) == 0;
  g_signals.live = true;
  if (const int error = posix::OpenPipe(g_signals.wake_pipe)) {
    throw std::runtime_error("a pipe for signals could not be made (" + posix::OpenFailure(error) + ")");
  }
  stack_t stack{};
  stack.ss_sp = g_signal_stack;
  stack.ss_size = sizeof g_signal_stack;
  ::sigaltstack(&stack, nullptr);
  ends.Take(g_signals.wake_pipe[1]);
  Handle(SIGWINCH, OnResize);
  for (int signal : kFatalSignals) Handle(signal, OnFatalSignal);
}

void AppendRestore(std::string_view control) {
  if (control.empty() || g_signals.restore_length + control.size() >= sizeof g_signals.restore) return;
  std::memcpy(g_signals.restore + g_signals.restore_length, control.data(), control.size());
  g_signals.restore_length += control.size();
}

namespace {

// The strings the handlers write, changed with every signal the handlers
// take held, so that none finds one half copied.
class HeldWhileCopied {
 public:
  HeldWhileCopied() {
    const sigset_t taken = Taken();
    ::sigprocmask(SIG_BLOCK, &taken, &before_);
  }
  ~HeldWhileCopied() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  HeldWhileCopied(const HeldWhileCopied&) = delete;
  HeldWhileCopied& operator=(const HeldWhileCopied&) = delete;

 private:
  sigset_t before_{};
};

}  // namespace

void SetHandBack(std::string_view hand_back, std::string_view after) {
  const HeldWhileCopied held;
  if (!Copy(hand_back, g_signals.hand_back, sizeof g_signals.hand_back, g_signals.hand_back_length)) {
    g_signals.hand_back_length = 0;
  }
  if (!Copy(after, g_signals.after, sizeof g_signals.after, g_signals.after_length)) g_signals.after_length = 0;
}

void WrapStop(std::string_view before, std::string_view after) {
  if (g_signals.stop_wrapped) {
    const HeldWhileCopied held;
    Copy(before, g_signals.stop_before, sizeof g_signals.stop_before, g_signals.stop_before_length);
    Copy(after, g_signals.stop_after, sizeof g_signals.stop_after, g_signals.stop_after_length);
    return;
  }
  struct sigaction current {};
  if (::sigaction(SIGTSTP, nullptr, &current) != 0) return;
  // No handler of curses's: the stop is ignored here, or stops the process
  // as it is, curses's modes and all.
  if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN) return;
  if (!Copy(before, g_signals.stop_before, sizeof g_signals.stop_before, g_signals.stop_before_length) ||
      !Copy(after, g_signals.stop_after, sizeof g_signals.stop_after, g_signals.stop_after_length)) {
    return;
  }
  g_signals.curses_stop = current;
  struct sigaction ours = current;
  ours.sa_handler = OnStop;
  ::sigaction(SIGTSTP, &ours, nullptr);
  g_signals.stop_wrapped = true;
}

void SetAnswers(bool answers) { g_signals.answers = answers ? 1 : 0; }

void SetAwaiting(bool awaiting) { g_signals.awaiting = awaiting ? 1 : 0; }

bool Awaiting() { return g_signals.awaiting != 0; }

void SetAnswerDue(std::int64_t by) { g_answer_due.store(by); }

bool Answers() { return g_signals.answers != 0; }

bool TakeResumed() {
  if (g_signals.resumed == 0) return false;
  g_signals.resumed = 0;
  return true;
}

void RemoveHandlers() {
  // A stop from now on stops the process: the terminal is being handed back.
  if (g_signals.stop_wrapped) Handle(SIGTSTP, SIG_DFL);
  g_signals.stop_wrapped = false;
  // Once asked to end, the program ends by that request: another one, come
  // while the terminal is handed back, is dropped rather than ending it first.
  if (g_signals.ends != nullptr) g_signals.ends->Release();
  for (int signal : kFatalSignals) Handle(signal, SIG_DFL);
  Handle(SIGWINCH, SIG_DFL);
}

void RestoreAndClose() {
  // The backend has handed the terminal back and curses has restored its
  // screen: only the shape is left, after curses's visible cursor.
  Write(g_signals.after, g_signals.after_length);
  PutModesBack();
  for (int& fd : g_signals.wake_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  g_signals.live = false;
}

int WakeFd() { return g_signals.wake_pipe[0]; }

void DrainWakeups() {
  char drain[64];
  while (::read(g_signals.wake_pipe[0], drain, sizeof drain) > 0) {
  }
}

bool Resized() { return g_signals.resized != 0; }

bool TakeResize() {
  if (g_signals.resized == 0) return false;
  g_signals.resized = 0;
  return true;
}

}  // namespace host::terminal::signals
