// The process's standard streams: closed ones are held so that no file the
// program opens takes their numbers.

#include "host/posix/process.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace host::posix {
namespace {

// What the child found wrong, one letter a fault, or "skip".
std::string HoldInAPrivateDevWithoutNull() {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    const bool mounts = ::unshare(CLONE_NEWNS) == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
    // A /dev of its own, empty: /dev/null cannot be opened.
    if (!mounts || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/dev", "tmpfs", 0, nullptr) != 0) {
      ::_exit(77);
    }
    if (::dup2(out[1], 9) != 9) ::_exit(2);
    ::close(out[1]);
    for (int fd = 0; fd <= 2; ++fd) ::close(fd);
    HoldStandardStreams();
    std::string wrong;
    for (int fd = 0; fd <= 2; ++fd) {
      if (::fcntl(fd, F_GETFD) == -1) wrong += "closed " + std::to_string(fd) + "; ";
      if (::write(fd, "x", 1) >= 0) wrong += "writable " + std::to_string(fd) + "; ";
    }
    char byte;
    if (::read(0, &byte, 1) > 0) wrong += "input came; ";
    const int folder = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0 && folder <= 2) wrong += "the folder took " + std::to_string(folder) + "; ";
    if (::write(9, wrong.data(), wrong.size()) != static_cast<ssize_t>(wrong.size())) ::_exit(3);
    ::_exit(0);
  }
  ::close(out[1]);
  std::string said;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return "skip";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child ended badly: " + said;
  return said;
}

TEST(Process, ClosedStandardStreamsAreHeldWhereDevNullCannotBeOpened) {
  const std::string wrong = HoldInAPrivateDevWithoutNull();
  if (wrong == "skip") GTEST_SKIP() << "no private mount namespace here (needs root or user namespaces)";
  EXPECT_EQ(wrong, "");
}

}  // namespace
}  // namespace host::posix
