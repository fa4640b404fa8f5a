#pragma once
// How every host saves a file: a new file that takes the old one's name
// where that keeps the file what it was, else the old file rewritten in
// place, its old bytes kept to put back should the rewrite fail. The order
// of the steps and the choice between the two ways are made here once; each
// host supplies the steps, and says when a step of its own cannot keep the
// file what it was.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "pc/file_system.h"

namespace host::save {

// What one step of a save came to.
struct StepOutcome {
  enum class Kind : std::uint8_t {
    Done,
    Failed,   // `status` says why
    InPlace,  // a new file cannot keep the old one what it was: rewrite that in place
    Again,    // make the new file once more, another way; `status` says why the first failed
  };
  Kind kind = Kind::Done;
  pc::FileStatus status;

  static StepOutcome Done() { return {}; }
  static StepOutcome Failed(pc::FileStatus why) { return {Kind::Failed, std::move(why)}; }
  static StepOutcome InPlace() { return {Kind::InPlace, {}}; }
  static StepOutcome Again(pc::FileStatus why) { return {Kind::Again, std::move(why)}; }
  bool IsDone() const { return kind == Kind::Done; }
};

// The way by a new file, beside the old one in the folder it is in.
class NewFileSteps {
 public:
  virtual ~NewFileSteps() = default;
  // InPlace only where there is an old file.
  virtual StepOutcome Make() = 0;
  virtual StepOutcome Write(std::string_view contents) = 0;
  // The old file's owner, group, permissions and extended attributes, where
  // the host does not carry them over itself; only where there is an old file.
  virtual StepOutcome GiveOldKeeping() = 0;
  virtual StepOutcome Flush() = 0;
  // Readies the new file to take a name, and closes it. Again where it cannot
  // be named as it was made.
  virtual StepOutcome Close() = 0;
  // The new file takes the name, in place of the old file if there is one.
  virtual StepOutcome TakeName() = 0;
  // Makes the new name last (syncs the folder): empty, or the host's words for
  // why it could not, which leave the save standing.
  virtual std::string SyncName() = 0;
  // Takes the new file away again, on every way out but a name taken; done
  // with nothing made is harmless.
  virtual void Drop() = 0;
};

// The way in place: the old file itself, open for reading and writing.
class InPlaceSteps {
 public:
  virtual ~InPlaceSteps() = default;
  // Keeps the old bytes, to put them back on failure.
  virtual StepOutcome KeepOldBytes() = 0;
  // `written` says how much reached the file, also when it failed.
  virtual StepOutcome Write(std::string_view contents, std::size_t& written) = 0;
  virtual StepOutcome Cut(std::size_t length) = 0;
  // Gives the file back the permissions a write may have narrowed.
  virtual void KeepMode() = 0;
  virtual StepOutcome Flush() = 0;
  // Writes the kept bytes back and cuts the file to their length; false where
  // that failed.
  virtual bool PutOldBytesBack() = 0;
};

// The file that is saved over, if any.
struct OldFile {
  bool exists = false;
  std::uint64_t links = 0;  // names it has
};

// Saves `contents` by the two ways' steps.
pc::FileStatus SaveFile(NewFileSteps& new_file, InPlaceSteps& in_place, OldFile old, std::string_view contents);

}  // namespace host::save
