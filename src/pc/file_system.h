#pragma once
// The folder that holds the configuration file. Names are matched without
// regard to case, as on the PC, so "VCRAFT.CFG" and "vcraft.cfg" are one file.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// What a file operation was doing when it failed; the error number and the
// sentence for people are chosen from it.
enum class FileStep {
  None,
  Open,        // opening, or following a link to, the file
  NotRegular,  // the name stands for a folder, a device, a FIFO, a socket, a
               // file of the kernel's own (proc, sysfs), ...
  ForeignLink, // a link on the way belongs to another user: not followed to save
  ReadOnly,    // the user may not write the file
  Locked,      // another program kept the file locked for the whole wait
  Read,        // reading, or keeping, the old contents
  Create,      // the new file beside the old one
  Write,
  Flush,
  Owner,       // giving the new file the old one's owner and permissions
  Rename,
};

// What a failed save left of the file that was there.
enum class OldContents {
  Unchanged,  // never touched, or put back whole and flushed
  None,       // there was no file
  Unflushed,  // put back whole, but the flush to disk failed
  Lost,       // could not be put back
};

struct FileStatus {
  FileStatus() = default;
  FileStatus(int error_, FileStep step_, int warning_ = 0) : error(error_), step(step_), warning(warning_) {}

  int error = 0;  // errno of the failing step, 0 when all went well
  FileStep step = FileStep::None;
  // errno of a folder sync that failed once the file itself was saved: the
  // save stands, but may not yet be on disk.
  int warning = 0;
  OldContents old = OldContents::Unchanged;
  // For ForeignLink: the link, as a path for messages, and its owner.
  std::string link;
  std::string link_owner;
  explicit operator bool() const { return error == 0; }
};

// A file open for reading.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Up to `size` bytes: their count, 0 at the end, or a negative errno value.
  virtual long Read(char* buffer, std::size_t size) = 0;
  // Nothing more will be read: a save by another program need not wait.
  virtual void Finished() {}
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The folder, as a path for messages.
  virtual std::string Folder() const = 0;
  // The entry whose name equals `name` but for case. The name as asked and
  // its upper- and lower-case forms are tried first; a regular file wins over
  // an entry that is not one, and of several the lowest name in byte order.
  virtual std::optional<std::string> Find(std::string_view name) = 0;
  // Opens a regular file (through links) for reading. Anything else is
  // refused at once, without reading from it or waiting on it. A save in
  // progress is waited for, a few seconds at most.
  virtual FileStatus Open(const std::string& name, std::unique_ptr<InputFile>& file) = 0;
  // Writes `contents` as the file `name` (through links that the user or
  // root owns), keeping the file what it was: its owner, group, permissions,
  // extended attributes and links. The old contents stay whole until the new
  // ones are on disk, and on failure nothing is left behind. A missing file
  // is created; one the user may not write is left alone. Saves and reads by
  // other programs are ordered by a lock.
  virtual FileStatus Replace(const std::string& name, std::string_view contents) = 0;
};

}  // namespace pc
