#include "host/terminal/terminal_descriptors.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "host/posix/paced_clock.h"
#include "host/terminal/terminal_signals.h"

namespace host::terminal {

long TerminalDescriptors::Read(char* buffer, std::size_t size) {
  const ssize_t n = ::read(in_fd_, buffer, size);
  if (n < 0 && errno == EINTR) return -1;
  return n > 0 ? static_cast<long>(n) : 0;
}

bool TerminalDescriptors::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(out_fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

InputState TerminalDescriptors::LookAtInput(int timeout_ms, bool keys) {
  pollfd fd{in_fd_, keys ? short{POLLIN} : short{0}, 0};
  InputState state;
  if (::poll(&fd, 1, timeout_ms) < 0) {
    // Beside a signal, poll fails only without memory for its table, which
    // no test can bring about; a closed descriptor is POLLNVAL below.
    state.failed = errno != EINTR;
    return state;
  }
  state.readable = (fd.revents & POLLIN) != 0;
  state.hung_up = (fd.revents & (POLLHUP | POLLERR)) != 0;
  state.invalid = (fd.revents & POLLNVAL) != 0;
  return state;
}

void TerminalDescriptors::Wait(bool keys, int timeout_ms) {
  // The wake-up pipe first: a signal or a resize. The terminal's input only
  // while keys may be taken, else its hangup alone.
  pollfd fds[2] = {{signals::WakeFd(), POLLIN, 0}, {in_fd_, keys ? short{POLLIN} : short{0}, 0}};
  ::poll(fds, 2, timeout_ms);
}

pc::Nanos TerminalDescriptors::Now() { return posix::RealNow(); }

pc::Nanos TerminalDescriptors::CoarseNow() {
  timespec coarse{};
#ifdef CLOCK_MONOTONIC_COARSE
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &coarse);  // a fraction of the precise clock's cost
#else
  ::clock_gettime(CLOCK_MONOTONIC, &coarse);  // the only monotonic clock there is
#endif
  return static_cast<pc::Nanos>(coarse.tv_sec) * 1'000'000'000 + coarse.tv_nsec;
}

}  // namespace host::terminal
