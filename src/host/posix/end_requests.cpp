#include "host/posix/end_requests.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "host/posix/process.h"

namespace host::posix {

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// All the handler touches.
volatile sig_atomic_t g_reason = 0;  // a pc::EndReason
volatile sig_atomic_t g_wake_fd = -1;
bool g_live = false;

pc::EndReason ReasonOf(int signal) {
  switch (signal) {
    case SIGINT: return pc::EndReason::Interrupt;
    case SIGHUP: return pc::EndReason::HangUp;
    default: return pc::EndReason::Terminate;
  }
}

void OnEndSignal(int signal) {
  const int saved = errno;
  if (g_reason == 0) g_reason = static_cast<sig_atomic_t>(ReasonOf(signal));
  if (const int fd = g_wake_fd; fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
  }
  errno = saved;
}

void Handle(int signal, void (*handler)(int)) { HandleSignal(signal, handler, handler == OnEndSignal); }

}  // namespace

EndRequests::EndRequests() {
  if (g_live) throw std::logic_error("one set of end requests at a time");
  g_live = true;
  g_reason = 0;
  g_wake_fd = -1;
}

EndRequests::~EndRequests() {
  g_wake_fd = -1;
  g_live = false;
}

void EndRequests::Take(int wake_fd) {
  g_wake_fd = wake_fd;
  for (int signal : kEndSignals) Handle(signal, OnEndSignal);
}

void EndRequests::Release() {
  for (int signal : kEndSignals) Handle(signal, g_reason != 0 ? SIG_IGN : SIG_DFL);
  g_wake_fd = -1;
}

void EndRequests::Hold() {
  sigset_t ends;
  sigemptyset(&ends);
  for (int signal : kEndSignals) sigaddset(&ends, signal);
  ::sigprocmask(SIG_BLOCK, &ends, nullptr);
}

pc::EndReason EndRequests::Reason() const { return static_cast<pc::EndReason>(g_reason); }

void EndRequests::Note(pc::EndReason reason) {
  if (g_reason == 0) g_reason = static_cast<sig_atomic_t>(reason);
}

int SignalOf(pc::EndReason reason) {
  switch (reason) {
    case pc::EndReason::Interrupt:
    case pc::EndReason::Break:
      return SIGINT;
    case pc::EndReason::HangUp:
    case pc::EndReason::TerminalClosed:
      return SIGHUP;
    case pc::EndReason::Terminate:
      return SIGTERM;
    case pc::EndReason::None:
      break;
  }
  return 0;
}

}  // namespace host::posix
