#include "host/posix/in_place_rewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "host/posix/file_error.h"
#include "host/posix/path_walk.h"

namespace host::posix {

using pc::FileStep;
using save::StepOutcome;

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Writes all of `data` at `offset` of a file of our own.
int PutAll(int fd, std::string_view data, off_t offset) {
  while (!data.empty()) {
    const ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    data.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return 0;
}

}  // namespace

int InPlaceRewrite::Keep() {
  for (old_size_ = 0;;) {
    const ssize_t n = ::pread(fd_, buffer_.get(), kChunk, old_size_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    if (backup_.Get() >= 0) {
      copy_error_ = PutAll(backup_.Get(), {buffer_.get(), static_cast<std::size_t>(n)}, old_size_);
      if (copy_error_) return copy_error_;
    } else {
      kept_.append(buffer_.get(), static_cast<std::size_t>(n));
    }
    old_size_ += n;
  }
}

int InPlaceRewrite::KeepOnDisk() {
  std::vector<std::string> elsewhere;
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && tmpdir[0] == '/') elsewhere.emplace_back(tmpdir);
  elsewhere.emplace_back("/tmp");
  int first_error = 0;
  for (std::size_t place = 0; place <= elsewhere.size(); ++place) {
    // Beside the file a backup without O_TMPFILE is named for a moment,
    // which a folder that keeps its names would keep: only where the system
    // can tell such a folder.
    if (place == 0 && !kTellsFoldersThatKeepNames) continue;
    Descriptor other;
    if (place > 0) {
      other.Reset(::open(elsewhere[place - 1].c_str(), kOpenForLookups));
      if (other.Get() < 0) continue;
    }
    int raw = -1;
    int err = calls_.CreateBackup(place == 0 ? dir_ : other.Get(), raw);
    if (err == 0) {
      backup_.Reset(raw);
      copy_error_ = 0;
      err = Keep();
      if (err && !copy_error_) return err;  // the file itself failed to read
      if (err) backup_.Reset();
    }
    if (err == 0) return 0;
    if (first_error == 0) first_error = err;
  }
  return first_error ? first_error : ENOENT;
}

StepOutcome InPlaceRewrite::KeepOldBytes() {
  if (::fstat(fd_, &st_) != 0) return StepOutcome::Failed(Failure(errno, FileStep::Open));
  buffer_.reset(new char[kChunk]);
  const int err = static_cast<std::size_t>(st_.st_size) <= in_memory_ ? Keep() : KeepOnDisk();
  if (err) return StepOutcome::Failed(Failure(err, FileStep::Read));
  return StepOutcome::Done();
}

StepOutcome InPlaceRewrite::Write(std::string_view contents, std::size_t& written) {
  hold_.emplace();
  if (const int err = calls_.WriteAll(fd_, contents, 0, written)) {
    return StepOutcome::Failed(Failure(err, FileStep::Write));
  }
  return StepOutcome::Done();
}

StepOutcome InPlaceRewrite::Cut(std::size_t length) {
  if (const int err = calls_.Truncate(fd_, static_cast<off_t>(length))) {
    return StepOutcome::Failed(Failure(err, FileStep::Write));
  }
  return StepOutcome::Done();
}

void InPlaceRewrite::KeepMode() {
  // A write by a user without the right to set ids clears the set-id bits;
  // the owner gives them back, as they may. For anyone else they stay cleared.
  struct stat now {};
  if (::fstat(fd_, &now) == 0 && (now.st_mode & 07777) != (st_.st_mode & 07777)) ::fchmod(fd_, st_.st_mode & 07777);
}

StepOutcome InPlaceRewrite::Flush() {
  if (const int err = calls_.Flush(fd_)) return StepOutcome::Failed(Failure(err, FileStep::Flush));
  return StepOutcome::Done();
}

bool InPlaceRewrite::PutOldBytesBack() {
  std::size_t done = 0;
  if (backup_.Get() < 0) {
    if (calls_.WriteAll(fd_, kept_, 0, done) != 0) return false;
  } else {
    for (off_t at = 0; at < old_size_;) {
      const ssize_t n = ::pread(backup_.Get(), buffer_.get(), kChunk, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || calls_.WriteAll(fd_, {buffer_.get(), static_cast<std::size_t>(n)}, at, done) != 0) return false;
      at += n;
    }
  }
  return calls_.Truncate(fd_, old_size_) == 0;
}

}  // namespace host::posix
