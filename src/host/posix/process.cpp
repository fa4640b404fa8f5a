#include "host/posix/process.h"

#include "host/posix/posix_features.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/posix/file_error.h"
#include "host/posix/leftover_name.h"

namespace host::posix {

void HoldStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int holder = ::open("/dev/null", O_RDONLY);
    if (holder < 0) {
      // No /dev/null (a private /dev): the read end of a pipe whose write
      // end is closed carries no data either way. Its write end may take a
      // number still to be held; the loop comes to it.
      int ends[2];
      if (::pipe(ends) != 0) continue;
      ::close(ends[1]);
      holder = ends[0];
    }
    if (holder != fd) {
      ::dup2(holder, fd);
      ::close(holder);
    }
  }
}

void IgnoreFileSizeLimit() { ::signal(SIGXFSZ, SIG_IGN); }

namespace {

// "; ulimit -n is N" when `error` says that no descriptor was free, so that
// a small limit is named; else nothing.
std::string DescriptorLimitNote(int error) {
  rlimit limit{};
  if (error != EMFILE || ::getrlimit(RLIMIT_NOFILE, &limit) != 0) return {};
  return "; ulimit -n is " + std::to_string(limit.rlim_cur);
}

}  // namespace

std::string OpenFailure(int error) { return std::strerror(error) + DescriptorLimitNote(error); }

int OpenPipe(int ends[2]) {
#if VCRAFT_HAVE_PIPE2
  return ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0 ? 0 : errno;
#else
  if (::pipe(ends) != 0) return errno;
  for (int i = 0; i < 2; ++i) {
    const int flags = ::fcntl(ends[i], F_GETFL);
    if (::fcntl(ends[i], F_SETFD, FD_CLOEXEC) != 0 || flags < 0 || ::fcntl(ends[i], F_SETFL, flags | O_NONBLOCK) != 0) {
      const int error = errno;
      ::close(ends[0]);
      ::close(ends[1]);
      ends[0] = ends[1] = -1;
      return error;
    }
  }
  return 0;
#endif
}

void WriteStandardError(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

pc::FileStatus WriteStandardOutput(std::string_view text) {
  int error = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) error = errno;
  if (std::fflush(stdout) != 0 && error == 0) error = errno;
  if (error == 0 && !std::ferror(stdout)) return {};
  pc::FileStatus status = Failure(error, pc::FileStep::Write);
  // A stream that had failed before says no more than that.
  if (status) status.error = pc::FileError::Other;
  return status;
}

void HandleSignal(int signal, void (*handler)(int), bool restart) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_ONSTACK | (restart ? SA_RESTART : 0);
  ::sigaction(signal, &action, nullptr);
}

void EndBySignal(int signal) {
  // A save's name that is not yet its file goes first.
  leftover::RemoveNow();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  // Raised while still blocked (as in a handler) it waits for the unblock.
  ::raise(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

}  // namespace host::posix
