#include "host/posix/rename_save.h"

#include "host/posix/posix_features.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/posix/attribute_copy.h"
#include "host/posix/file_error.h"
#include "host/posix/leftover_name.h"

namespace host::posix {

using pc::FileStep;
using save::StepOutcome;

// Where the rename cannot keep the file what it was, the policy rewrites it
// in place instead: a folder we may not write to, an owner we may not give,
// an attribute we may not set, a file that is a mount point or on another
// device.

namespace {

// A full disk or quota has no room for a second copy, but the old file's own
// blocks may well take the record.
bool WantOfSpace(int err) { return err == ENOSPC || err == EDQUOT; }

}  // namespace

StepOutcome RenameSave::Make() {
  under_its_name_ = false;
  made_own_name_ = false;
  name_taken_ = false;
  const bool keeps_names = KeepsEveryName(dir_);
  if (keeps_names && Exists()) return StepOutcome::InPlace();
  // Where the system cannot tell such a folder, a new file takes the same
  // way: nothing was there to lose.
  if (keeps_names || (!kTellsFoldersThatKeepNames && !Exists())) {
    under_its_name_ = true;
    int raw = -1;
    bool unnamed = false;
    if (const int err = calls_.CreateUnderName(dir_, name_, 0666, raw, unnamed)) {
      name_taken_ = err == EEXIST;
      return StepOutcome::Failed(Failure(err, FileStep::Create));
    }
    fd_.Reset(raw);
    made_own_name_ = !unnamed;
    // Seen by name at once: ordered with other saves and reads by the lock.
    if (made_own_name_ && !LockFile(fd_.Get(), LockKind::Exclusive, deadline_, locks_, clock_)) {
      // Another save holds it, and may have made it its file: not ours to remove.
      made_own_name_ = false;
      leftover::Forget();
      return StepOutcome::Failed({pc::FileError::Locked, FileStep::Create});
    }
    return StepOutcome::Done();
  }
  // With no way to give a new file the old one's extended attributes and
  // access lists, the old file is kept, and rewritten in place.
  if (!kReplacesWithNewFile && Exists()) return StepOutcome::InPlace();
  int raw = -1;
  if (const int err = calls_.CreateTemporary(dir_, name_, Exists() ? 0600 : 0666, raw, temporary_)) {
    temporary_.clear();  // not ours
    if (Exists() && (err == EACCES || err == EPERM || WantOfSpace(err))) return StepOutcome::InPlace();
    return StepOutcome::Failed(Failure(err, FileStep::Create));
  }
  fd_.Reset(raw);
  return StepOutcome::Done();
}

StepOutcome RenameSave::Write(std::string_view contents) {
  std::size_t written = 0;
  if (const int err = calls_.WriteAll(fd_.Get(), contents, 0, written)) {
    if (Exists() && WantOfSpace(err)) return StepOutcome::InPlace();
    return StepOutcome::Failed(Failure(err, FileStep::Write));
  }
  // A save that had the lock before this one may have written a longer record.
  if (made_own_name_) {
    if (const int err = calls_.Truncate(fd_.Get(), static_cast<off_t>(contents.size()))) {
      return StepOutcome::Failed(Failure(err, FileStep::Write));
    }
  }
  return StepOutcome::Done();
}

StepOutcome RenameSave::GiveOldKeeping() {
  struct stat mine {};
  if (::fstat(fd_.Get(), &mine) != 0) return StepOutcome::Failed(Failure(errno, FileStep::Owner));
  if (mine.st_uid != old_st_.st_uid || mine.st_gid != old_st_.st_gid) {
    if (const int err = calls_.ChangeOwner(fd_.Get(), old_st_.st_uid, old_st_.st_gid)) {
      if (err != EPERM) return StepOutcome::Failed(Failure(err, FileStep::Owner));
      return StepOutcome::InPlace();
    }
  }
  // After the owner: a change of owner clears the set-id bits. The umask
  // must not narrow the old permissions either.
  if (::fchmod(fd_.Get(), old_st_.st_mode & 07777) != 0) return StepOutcome::Failed(Failure(errno, FileStep::Owner));
  // After the mode, which sets the access list's mask: the old list then
  // brings back its own mask and named entries.
  const auto set = [this](int fd, const std::string& name, const std::string* value) {
    return calls_.SetAttribute(fd, name, value);
  };
  if (CopyAttributes(old_, fd_.Get(), set) != 0) return StepOutcome::InPlace();
  return StepOutcome::Done();
}

StepOutcome RenameSave::Flush() {
  if (const int err = calls_.Flush(fd_.Get())) {
    // Space is taken only now where the file system allocates late.
    if (Exists() && WantOfSpace(err)) return StepOutcome::InPlace();
    return StepOutcome::Failed(Failure(err, FileStep::Flush));
  }
  return StepOutcome::Done();
}

StepOutcome RenameSave::Close() {
  if (under_its_name_) return StepOutcome::Done();  // named whole, then closed
  if (temporary_.empty()) {
    if (const int err = calls_.LinkTemporary(fd_.Get(), dir_, name_, temporary_)) {
      temporary_.clear();  // not ours
      if (Exists() && WantOfSpace(err)) return StepOutcome::InPlace();
      if (!calls_.unnamed_files_) return StepOutcome::Failed(Failure(err, FileStep::Create));
      // No way to name an unnamed file here: start again with a named one.
      calls_.unnamed_files_ = false;
      return StepOutcome::Again(Failure(err, FileStep::Create));
    }
  }
  if (::close(fd_.Release()) != 0) return StepOutcome::Failed(Failure(errno, FileStep::Write));
  return StepOutcome::Done();
}

StepOutcome RenameSave::TakeName() {
  if (under_its_name_) {
    if (made_own_name_) {
      // Written whole and flushed: the file now.
      leftover::Forget();
      made_own_name_ = false;
    } else if (const int err = LinkUnnamed(fd_.Get(), dir_, name_)) {
      return StepOutcome::Failed(Failure(err, FileStep::Create));
    }
    fd_.Reset();
    return StepOutcome::Done();
  }
  int err = 0;
  {
    const leftover::Hold hold;
    err = calls_.RenameOver(dir_, temporary_, name_);
    if (err == 0) leftover::Forget();
  }
  if (err) {
    // EPERM: a folder of others with the sticky bit, or one that keeps its
    // names though it did not say so.
    if (Exists() && (err == EBUSY || err == EXDEV || err == EPERM || WantOfSpace(err))) return StepOutcome::InPlace();
    return StepOutcome::Failed(Failure(err, FileStep::Rename));
  }
  temporary_.clear();  // the file's own name now
  return StepOutcome::Done();
}

std::string RenameSave::SyncName() {
  // The file is saved; a folder that fails to sync only delays it on disk.
  if (const int err = calls_.SyncFolder(dir_)) return std::strerror(err);
  return {};
}

void RenameSave::Drop() {
  if (made_own_name_) {
    // Only while the name is still the file made here.
    struct stat mine {}, named {};
    if (::fstat(fd_.Get(), &mine) == 0 && ::fstatat(dir_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        mine.st_dev == named.st_dev && mine.st_ino == named.st_ino) {
      ::unlinkat(dir_, name_.c_str(), 0);
    }
    made_own_name_ = false;
  }
  fd_.Reset();
  if (!temporary_.empty()) ::unlinkat(dir_, temporary_.c_str(), 0);
  temporary_.clear();
  leftover::Forget();
}

}  // namespace host::posix
