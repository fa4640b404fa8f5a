// The process's standard streams: closed ones are held so that no file the
// program opens takes their numbers.

#include "host/posix/process.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "support/posix_child.h"

namespace host::posix {
namespace {

// What the child found wrong, or nullopt where it cannot have a /dev of its own.
std::optional<std::string> HoldInAPrivateDevWithoutNull() {
  return testing_support::InChildProcess(
      [] {
        const bool mounts = ::unshare(CLONE_NEWNS) == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
        // A /dev of its own, empty: /dev/null cannot be opened.
        return mounts && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("tmpfs", "/dev", "tmpfs", 0, nullptr) == 0;
      },
      [] {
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
        return wrong;
      });
}

TEST(Process, ClosedStandardStreamsAreHeldWhereDevNullCannotBeOpened) {
  const auto wrong = HoldInAPrivateDevWithoutNull();
  if (!wrong) GTEST_SKIP() << "no private mount namespace here (needs root or user namespaces)";
  EXPECT_EQ(*wrong, "");
}

}  // namespace
}  // namespace host::posix
