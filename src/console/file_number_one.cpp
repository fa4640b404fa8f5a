#include "console/file_number_one.h"

#include <new>
#include <utility>

#include "text/ascii.h"
#include "text/printable.h"

namespace console {

namespace {

int ErrorNumberFor(pc::FileError error) {
  using pc::FileError;
  switch (error) {
    case FileError::NotFound:
      return kFileNotFound;
    case FileError::Denied:
    case FileError::ReadOnly:
    case FileError::Locked:
    case FileError::ForeignLink:
      return kPermissionDenied;
    case FileError::Full:
    case FileError::TooLarge:
      return kDiskFull;
    case FileError::Device:
      return kDeviceIoError;
    case FileError::OutOfMemory:
      return kOutOfMemory;
    case FileError::None:
    case FileError::NotRegular:
    case FileError::Other:
      break;
  }
  return kPathFileAccessError;
}

std::string StepWords(pc::FileStep step) {
  using pc::FileStep;
  switch (step) {
    case FileStep::Open: return "open: ";
    case FileStep::Read: return "keeping the old contents: ";
    case FileStep::Create: return "create: ";
    case FileStep::Write: return "write: ";
    case FileStep::Flush: return "flush: ";
    case FileStep::Owner: return "owner and permissions: ";
    case FileStep::Rename: return "rename: ";
    case FileStep::None: break;
  }
  return {};
}

std::string OutcomeWords(pc::OldContents old) {
  switch (old) {
    case pc::OldContents::Unchanged: return "; the old file is unchanged";
    case pc::OldContents::None: return "; no file was created";
    case pc::OldContents::Unflushed: return "; its old contents were put back, but may not be on disk yet";
    case pc::OldContents::Lost: return "; its old contents could not be put back either";
  }
  return {};
}

}  // namespace

namespace {

// The sentence of a failed read or save: a kind that says it all names
// itself, any other gives the host's reason.
std::string FailureSentence(const pc::FileStatus& status, const std::string& file, const std::string& folder,
                            bool saving) {
  using pc::FileError;
  const std::string refused = saving ? "was not saved" : "was not read";
  switch (status.error) {
    case FileError::NotRegular:
      return file + " in the folder " + folder + " is not a regular file, so it " + refused;
    case FileError::Locked:
      return file + " in the folder " + folder + " was kept locked by another program, so it " + refused;
    case FileError::ForeignLink:
      return "the link " + text::Printable(status.link) + " belongs to " + text::Printable(status.link_owner) +
             ", not to you or root, so " + file + " was not saved through it";
    case FileError::ReadOnly:
      return file + " in the folder " + folder + " is read-only, so it was not saved";
    default:
      break;
  }
  if (!saving) return file + " in the folder " + folder + " could not be read (" + status.reason + ")";
  return file + " could not be saved in the folder " + folder + " (" + StepWords(status.step) + status.reason + ")" +
         OutcomeWords(status.old);
}

}  // namespace

void FileNumberOne::Fail(const pc::FileStatus& status, const std::string& name, bool saving) const {
  counter_.Fail(ErrorNumberFor(status.error),
                FailureSentence(status, text::Printable(name), text::Printable(files_.Folder()), saving));
}

void FileNumberOne::OpenInput(std::string_view name) {
  std::optional<std::string> found;
  if (const pc::FileStatus looked = files_.Find(name, found); !looked) Fail(looked, std::string(name), false);
  if (!found) {
    counter_.Fail(kFileNotFound, std::string(name) + " was not found in the folder " + text::Printable(files_.Folder()));
  }
  std::unique_ptr<pc::InputFile> file;
  if (const pc::FileStatus status = files_.Open(*found, file); !status) Fail(status, *found, false);
  name_ = *found;
  input_file_ = std::move(file);
  read_failure_ = {};
  // A long file is read a chunk at a time, and a request to end is taken
  // between chunks.
  input_.emplace(
      [this, file = input_file_.get()](char* buffer, std::size_t size) -> std::optional<std::size_t> {
        std::size_t count = 0;
        read_failure_ = file->Read(buffer, size, count);
        if (!read_failure_) return std::nullopt;
        return count;
      },
      [this] { keys_.CheckForEnd(); });
}

void FileNumberOne::OpenOutput(std::string_view name) {
  // A new file takes the upper-case name, as the PC stored every name.
  std::optional<std::string> found;
  // A lookup that failed is the save's failure: nothing is made under a
  // name that may not be the file's.
  lookup_ = files_.Find(name, found);
  name_ = found.value_or(text::AsciiUpper(name));
  // Where it could not be seen, the file there is taken to be kept.
  output_replaces_ = found.has_value() || lookup_.error != pc::FileError::None;
  input_.reset();
  input_file_.reset();
  output_.emplace();
}

bool FileNumberOne::EndOfFile() {
  const bool end = !input_ || input_->AtEnd();
  CheckInput();
  // Nothing more is read once the end is found, though the file stays open.
  if (end && input_file_) input_file_->Finished();
  return end;
}

float FileNumberOne::ReadNumber() {
  float value = 0;
  const bool read = input_ && input_->ReadNumber(value);
  CheckInput();
  if (!read) {
    counter_.Fail(kInputPastEnd, text::Printable(name_) + " ends inside a record: each record holds six numbers");
  }
  return value;
}

void FileNumberOne::WriteNumber(float value) {
  if (output_) output_->WriteNumber(value);
}

void FileNumberOne::WriteSeparator() {
  if (output_) output_->WriteSeparator();
}

void FileNumberOne::EndRecord() {
  if (output_) output_->EndRecord();
}

void FileNumberOne::Close() {
  input_.reset();
  input_file_.reset();
  if (!output_) return;
  pc::FileStatus status;
  try {
    const std::string text = output_->Text();
    output_.reset();
    status = lookup_ ? files_.Replace(name_, text) : lookup_;
  } catch (const std::bad_alloc&) {
    output_.reset();
    status = {pc::FileError::OutOfMemory, pc::FileStep::None, files_.OutOfMemoryReason()};
    status.old = output_replaces_ ? pc::OldContents::Unchanged : pc::OldContents::None;
  }
  if (!status) Fail(status, name_, true);
  // Once the file is saved, the program ends as the save key says.
  keys_.SettleEnd();
  if (!status.warning.empty()) {
    warning_ = text::Printable(name_) + " was saved, but the folder " + text::Printable(files_.Folder()) +
               " could not be synced to disk (" + status.warning + ")";
  }
}

void FileNumberOne::Abandon() {
  input_.reset();
  input_file_.reset();
  output_.reset();
}

}  // namespace console
