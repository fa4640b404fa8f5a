#pragma once
// The folder that holds the configuration file. Names are matched without
// regard to case, as on the PC, so "VCRAFT.CFG" and "vcraft.cfg" are one file.
//
// Every host reports a failure in the same few words (FileError), with a
// reason text of its own beside them; the program chooses its error number
// and its sentence from those words alone.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace pc {

// What went wrong.
enum class FileError : std::uint8_t {
  None,
  NotFound,     // no entry of that name, or a link to nothing
  Denied,       // the system refused the access: permissions, a read-only
                // file system, a right the user lacks
  ReadOnly,     // saving: the file is there, and the user may not write it
  Locked,       // another program kept the file locked for the whole wait
  ForeignLink,  // saving: a link on the way belongs to neither the user nor
                // root, so it is not followed (`link` and `link_owner` say which)
  NotRegular,   // the name stands for a folder, a device, a FIFO, a socket, a
                // file of the kernel's own (proc, sysfs), ...: not touched
  Full,         // no room left: the disk, or the user's quota
  TooLarge,     // the file would pass a size limit (ulimit -f, say)
  Device,       // the device failed to read or write: an I/O error
  OutOfMemory,  // the host ran out of memory; nothing was changed on disk
  Other,        // anything else: the reason text says what
};

// What a file operation was doing when it failed: the sentence names it.
enum class FileStep : std::uint8_t {
  None,
  Open,    // finding, opening or following a link to the file; checking it
  Read,    // reading it, or keeping its old contents while it is rewritten
  Create,  // the new file beside the old one
  Write,
  Flush,
  Owner,   // giving the new file the old one's owner and permissions
  Rename,
};

// What a failed save left of the file that was there.
enum class OldContents : std::uint8_t {
  Unchanged,  // never touched, or put back whole and flushed
  None,       // there was no file
  Unflushed,  // put back whole, but the flush to disk failed
  Lost,       // could not be put back
};

struct FileStatus {
  FileStatus() = default;
  FileStatus(FileError error_, FileStep step_, std::string reason_ = {})
      : error(error_), step(step_), reason(std::move(reason_)) {}

  FileError error = FileError::None;
  FileStep step = FileStep::None;
  // The host's words for the failure: the POSIX host gives its system's text
  // for the error number; the Windows host gives the same words for the
  // kinds both know, and Windows's own text for the rest. Empty where the
  // kind says it all (NotRegular, ReadOnly, Locked, ForeignLink).
  std::string reason;
  // Set once a save succeeded but its folder could not be synced, to the
  // host's words for why: the save stands, but may not yet be on disk.
  std::string warning;
  OldContents old = OldContents::Unchanged;  // for a failed save
  // For ForeignLink: the link, as a path for messages, and its owner.
  std::string link;
  std::string link_owner;
  explicit operator bool() const { return error == FileError::None; }
};

// What a host's file system throws when it cannot use the folder it is
// given: `status` says why in the seam's words, what() gives the path and the
// host's reason.
class FolderUnusable : public std::runtime_error {
 public:
  FolderUnusable(const std::string& path, FileStatus why)
      : std::runtime_error(path + ": " + why.reason), status(std::move(why)) {}
  FileStatus status;
};

// A file open for reading.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `size` bytes into `buffer` and sets `count` to how many
  // came, 0 at the end of the file. A read that fails sets `count` to 0 and
  // says why, with the step Read.
  virtual FileStatus Read(char* buffer, std::size_t size, std::size_t& count) = 0;
  // Nothing more will be read: a save by another program need not wait.
  virtual void Finished() {}
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The folder, as a path for messages.
  virtual std::string Folder() const = 0;
  // The entry whose name equals `name` but for case, in `found` (nothing
  // where there is none). The name as asked and its upper- and lower-case
  // forms are tried first; a regular file wins over an entry that is not
  // one, and of several the lowest name in byte order. A lookup that fails
  // for any reason but "no such entry" is a failure, with the step Open:
  // no other name may stand in for the entry it could not see.
  virtual FileStatus Find(std::string_view name, std::optional<std::string>& found) = 0;
  // Opens a regular file (through links) for reading. Anything else is
  // refused at once with NotRegular, without reading from it or waiting on
  // it. A save in progress is waited for, a few seconds at most (Locked).
  virtual FileStatus Open(const std::string& name, std::unique_ptr<InputFile>& file) = 0;
  // Writes `contents` as the file `name` (through links that the user or
  // root owns), keeping the file what it was: on POSIX its owner, group,
  // permissions, extended attributes and links; on Windows what ReplaceFileW
  // keeps (attributes, security, streams) or an in-place rewrite. The old
  // contents stay whole until the new ones are on disk, and on failure
  // nothing is left behind (`old` says what became of the file that was
  // there). A missing file is created; one the user may not write is left
  // alone (ReadOnly). Saves and reads by other programs are ordered by a lock
  // (OFD locks and flock on POSIX, LockFileEx on Windows, where a handle
  // that shares nothing is waited for too).
  virtual FileStatus Replace(const std::string& name, std::string_view contents) = 0;
  // The host's words for running out of memory, for a save that could not
  // even be handed to Replace.
  virtual std::string OutOfMemoryReason() const = 0;
};

}  // namespace pc
