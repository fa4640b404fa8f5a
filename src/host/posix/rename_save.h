#pragma once
// The POSIX steps of a save by a new file: made unnamed in the target's
// folder (O_TMPFILE, else under a fresh name), given the old file's owner,
// mode and extended attributes, named and renamed over the old name. Where
// no name may be removed again, or the system cannot tell whether one may,
// a file that did not exist is made under its own name instead.

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <string_view>

#include "host/posix/descriptor.h"
#include "host/posix/disk_calls.h"
#include "host/posix/file_lock.h"
#include "host/posix/posix_features.h"
#include "host/save/save_policy.h"

namespace host::posix {

// Whether an existing file may be replaced by a new one: only where the
// system lets the new file take the old one's extended attributes and access
// lists. Elsewhere every save of an existing file rewrites it in place.
inline constexpr bool kReplacesWithNewFile = VCRAFT_HAVE_LINUX_XATTR;

class RenameSave : public save::NewFileSteps {
 public:
  // `name` in the folder `dir`; `old` is the old file open for reading and
  // writing, or -1 where there is none, and `old_st` its status.
  // A new file made under its own name is locked as the old one would be,
  // by `locks` until `deadline`, on `clock`.
  RenameSave(DiskCalls& calls, int dir, const std::string& name, int old, const struct stat& old_st,
             const LockCalls& locks, save::Deadline deadline, save::RetryClock& clock)
      : calls_(calls),
        dir_(dir),
        name_(name),
        old_(old),
        old_st_(old_st),
        locks_(locks),
        deadline_(deadline),
        clock_(clock) {}

  save::StepOutcome Make() override;
  save::StepOutcome Write(std::string_view contents) override;
  save::StepOutcome GiveOldKeeping() override;
  save::StepOutcome Flush() override;
  save::StepOutcome Close() override;
  save::StepOutcome TakeName() override;
  std::string SyncName() override;
  void Drop() override;

  // Another program made the file first, between the lookup and the new
  // file: the save is to begin again, and find it.
  bool NameTakenMeanwhile() const { return name_taken_; }

 private:
  bool Exists() const { return old_ >= 0; }

  DiskCalls& calls_;
  int dir_;
  const std::string& name_;
  int old_;
  const struct stat& old_st_;
  const LockCalls& locks_;
  save::Deadline deadline_;
  save::RetryClock& clock_;
  Descriptor fd_;
  // The new file's name while it has one of its own.
  std::string temporary_;
  // A folder that keeps every name it is given (chattr +a) takes no rename,
  // and would keep a temporary name for good: a new file there is written
  // unnamed and named `name_` only once it is whole, or where it cannot be
  // unnamed, made under `name_` (made_own_name_) and removed on failure.
  bool under_its_name_ = false;
  bool made_own_name_ = false;
  bool name_taken_ = false;
};

}  // namespace host::posix
