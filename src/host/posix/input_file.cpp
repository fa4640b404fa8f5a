#include "host/posix/input_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix/descriptor.h"
#include "host/posix/file_error.h"

namespace host::posix {

namespace {

class PosixInputFile : public pc::InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  pc::FileStatus Read(char* buffer, std::size_t size, std::size_t& count) override {
    count = 0;
    for (;;) {
      const ssize_t n = ::read(fd_.Get(), buffer, size);
      if (n > 0) {
        count = static_cast<std::size_t>(n);
        return {};
      }
      if (n == 0) {
        Finished();
        return {};
      }
      if (errno != EINTR) return Failure(errno, pc::FileStep::Read);
    }
  }
  void Finished() override {
    if (locked_) UnlockFile(fd_.Get());
    locked_ = false;
  }

 private:
  Descriptor fd_;
  bool locked_ = true;
};

}  // namespace

pc::FileStatus OpenInput(DiskCalls& calls, int dir, const std::string& name,
                         save::Deadline deadline, const LockCalls& locks, save::RetryClock& clock,
                         std::unique_ptr<pc::InputFile>& file) {
  // Checked before opening too: opening a device can have effects of its own.
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, 0) != 0) return Failure(errno, pc::FileStep::Open);
  if (!S_ISREG(st.st_mode)) return {pc::FileError::NotRegular, pc::FileStep::Open};
  int raw = -1;
  if (const int err = calls.OpenForReading(dir, name, raw)) return Failure(err, pc::FileStep::Open);
  Descriptor fd(raw);
  if (::fstat(fd.Get(), &st) != 0) return Failure(errno, pc::FileStep::Open);
  if (!S_ISREG(st.st_mode)) return {pc::FileError::NotRegular, pc::FileStep::Open};
  if (const int err = ClearNonBlocking(fd.Get())) return Failure(err, pc::FileStep::Open);
  // A file being rewritten in place is read once the save is done.
  if (!LockFile(fd.Get(), LockKind::Shared, deadline, locks, clock)) {
    return {pc::FileError::Locked, pc::FileStep::Open};
  }
  file = std::make_unique<PosixInputFile>(fd.Release());
  return {};
}

}  // namespace host::posix
