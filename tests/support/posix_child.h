#pragma once
// What the Linux file tests do to a process or a folder that the rest of the
// suite must not feel: a child process changed at will (its own mounts, its
// own limits, calls the kernel refuses it), and an append-only folder.

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>

// Writes out a coverage build's counts, which _exit would drop; absent
// from every other build.
extern "C" void __gcov_dump() __attribute__((weak));

namespace testing_support {

// Ends a child process without running what the test framework's copy of
// the parent would run at exit, its coverage counts written first (a
// coverage build links with -Wl,-u,__gcov_dump for it), past any file size
// limit the child set itself.
[[noreturn]] inline void EndChild(int status) {
  if (__gcov_dump) {
    rlimit size {};
    if (::getrlimit(RLIMIT_FSIZE, &size) == 0 && size.rlim_cur != size.rlim_max) {
      size.rlim_cur = size.rlim_max;
      ::setrlimit(RLIMIT_FSIZE, &size);
    }
    __gcov_dump();
  }
  ::_exit(status);
}

// Runs `body` in a child process once `setup` has changed that process:
// what `body` returns ("" when all held) comes back, or nullopt where
// `setup` said it cannot be done here. Nothing in the child reports to the
// test framework; `body` says what went wrong instead.
inline std::optional<std::string> InChildProcess(const std::function<bool()>& setup,
                                                 const std::function<std::string()>& body) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    // Nothing may unwind into the test framework's copy: it would go on
    // running the other tests in the child.
    try {
      ::close(out[0]);
      if (!setup()) EndChild(77);
      const std::string said = body();
      if (::write(out[1], said.data(), said.size()) != static_cast<ssize_t>(said.size())) EndChild(1);
    } catch (const std::exception& error) {
      const std::string said = std::string("threw: ") + error.what();
      if (::write(out[1], said.data(), said.size()) < 0) EndChild(1);
      EndChild(1);
    } catch (...) {
      EndChild(1);
    }
    EndChild(0);
  }
  ::close(out[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child ended badly: " + said;
  return said;
}

// A child with mounts of its own, which it may change freely; nullopt where
// a private mount namespace cannot be had here.
inline std::optional<std::string> WithPrivateMounts(const std::function<std::string()>& body) {
  return InChildProcess(
      [] { return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0; },
      body);
}

// Makes a folder append-only (chattr +a) until destroyed: names may be added
// to it, but none removed or renamed away.
class AppendOnlyFolder {
 public:
  explicit AppendOnlyFolder(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) != 0) return;
    int append = flags_ | FS_APPEND_FL;
    set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &append) == 0;
  }
  ~AppendOnlyFolder() {
    if (set_) ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
    if (fd_ >= 0) ::close(fd_);
  }
  AppendOnlyFolder(const AppendOnlyFolder&) = delete;
  AppendOnlyFolder& operator=(const AppendOnlyFolder&) = delete;
  bool Set() const { return set_; }

 private:
  int fd_;
  int flags_ = 0;
  bool set_ = false;
};

}  // namespace testing_support
