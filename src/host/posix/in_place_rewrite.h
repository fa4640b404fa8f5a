#pragma once
// The POSIX steps of a save in place: the old file itself is rewritten, its
// old bytes kept to put back on failure, in memory when small, else in an
// unnamed file beside it, in $TMPDIR or in /tmp, so that any size can be
// saved.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/posix/descriptor.h"
#include "host/posix/disk_calls.h"
#include "host/posix/leftover_name.h"
#include "host/save/save_policy.h"

namespace host::posix {

class InPlaceRewrite : public save::InPlaceSteps {
 public:
  // `fd` is the file, open for reading and writing, in the folder `dir`; old
  // contents up to `in_memory` bytes are kept in memory.
  InPlaceRewrite(DiskCalls& calls, int fd, int dir, std::size_t in_memory)
      : calls_(calls), fd_(fd), dir_(dir), in_memory_(in_memory) {}

  save::StepOutcome KeepOldBytes() override;
  save::StepOutcome Write(std::string_view contents, std::size_t& written) override;
  save::StepOutcome Cut(std::size_t length) override;
  void KeepMode() override;
  save::StepOutcome Flush() override;
  bool PutOldBytesBack() override;

 private:
  // Reads the whole file into `kept_`, or into `backup_` when that is open;
  // `copy_error_` is set when the backup took no more.
  int Keep();
  // A backup beside the file, else in $TMPDIR, else in /tmp: the next place
  // also where the one before fills up (a nearly full disk, a quota). Not
  // beside it where the system cannot tell a folder that keeps every name.
  int KeepOnDisk();

  DiskCalls& calls_;
  int fd_;
  int dir_;
  std::size_t in_memory_;
  struct stat st_ {};
  std::unique_ptr<char[]> buffer_;
  std::string kept_;
  Descriptor backup_;
  off_t old_size_ = 0;
  int copy_error_ = 0;
  // From the first write on, a signal that would end the process waits until
  // the save is over, so that it never leaves the file half rewritten.
  std::optional<leftover::Hold> hold_;
};

}  // namespace host::posix
