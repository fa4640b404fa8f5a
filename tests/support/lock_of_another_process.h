#pragma once
// A lock on a file held by another process, of one of the kinds other
// programs take, for tests of the program's own locking.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <string_view>

namespace testing_support {

// A lock of one of the kinds other programs take, held by another process
// until destroyed: a flock as flock(1) takes it, a classic fcntl record lock
// (as lockf and most databases take it), or an open-file-description lock.
enum class OtherLock { FlockCommand, Record, OpenFileDescription };

// Each kind, as the tests' messages name it, and as a test's name.
struct NamedOtherLock {
  const char* what;
  OtherLock how;
  const char* id;
};
inline constexpr NamedOtherLock kOtherLocks[] = {
    {"flock(1)", OtherLock::FlockCommand, "Flock"},
    {"an fcntl record lock", OtherLock::Record, "RecordLock"},
    {"an open-file-description lock", OtherLock::OpenFileDescription, "OpenFileDescriptionLock"},
};
inline void PrintTo(const NamedOtherLock& kind, std::ostream* out) { *out << kind.what; }

class LockOfAnotherProcess {
 public:
  LockOfAnotherProcess(const std::string& path, OtherLock how, bool exclusive) {
    int ready[2], release[2];
    // Close-on-exec: a program started meanwhile must not hold the release open.
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      if (how == OtherLock::FlockCommand) {
        // flock(1) runs the shell with the lock held: it says so, then waits
        // for its input to end.
        ::dup2(release[0], 0);
        ::dup2(ready[1], 1);
        ::execlp("flock", "flock", exclusive ? "-x" : "-s", path.c_str(), "sh", "-c", "echo held; read -r line || :",
                 static_cast<char*>(nullptr));
        ::_exit(127);
      }
      const int fd = ::open(path.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
      lock.l_whence = SEEK_SET;
      if (fd < 0 || ::fcntl(fd, how == OtherLock::Record ? F_SETLK : F_OFD_SETLK, &lock) != 0) ::_exit(1);
      if (::write(ready[1], "held\n", 5) != 5) ::_exit(1);
      char byte;
      while (::read(release[0], &byte, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char text[8] = {};
    held_ = child_ > 0 && ::read(ready[0], text, sizeof text) > 0 && std::string_view(text, 4) == "held";
    ::close(ready[0]);
  }
  ~LockOfAnotherProcess() { Release(); }
  bool Held() const { return held_; }
  void Release() {
    if (release_ >= 0) ::close(release_);
    release_ = -1;
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
    child_ = -1;
  }

 private:
  pid_t child_ = -1;
  int release_ = -1;
  bool held_ = false;
};

}  // namespace testing_support
