#pragma once
// How a failing expectation shows the program's small types: by name, not as
// the bytes of the object.

#include <ostream>

#include "pc/backend.h"
#include "pc/file_system.h"
#include "pc/key.h"
#include "windows/window_shapes.h"

namespace pc {

inline const char* NameOf(Key::Code code) {
  switch (code) {
    case Key::Code::Char: return "Char";
    case Key::Code::Enter: return "Enter";
    case Key::Code::Backspace: return "Backspace";
    case Key::Code::Left: return "Left";
    case Key::Code::Escape: return "Escape";
    case Key::Code::F1: return "F1";
    case Key::Code::F3: return "F3";
    case Key::Code::F10: return "F10";
    case Key::Code::Value: return "Value";
  }
  return "Key::Code?";
}

inline void PrintTo(const Key& key, std::ostream* os) {
  if (key.code == Key::Code::Char && key.ch >= 0x20 && key.ch < 0x7F) {
    *os << '\'' << static_cast<char>(key.ch) << '\'';
    return;
  }
  *os << NameOf(key.code);
  if (key.code == Key::Code::Value) {
    *os << ' ' << int{key.ch};
    return;
  }
  // A character code where none belongs is worth seeing too.
  if (key.code == Key::Code::Char || key.ch != 0) *os << " 0x" << std::hex << int{key.ch} << std::dec;
}

inline void PrintTo(pc::EndReason reason, std::ostream* os) {
  switch (reason) {
    case pc::EndReason::None: *os << "none"; return;
    case pc::EndReason::Interrupt: *os << "interrupt"; return;
    case pc::EndReason::Break: *os << "break"; return;
    case pc::EndReason::Terminate: *os << "terminate"; return;
    case pc::EndReason::HangUp: *os << "hang-up"; return;
    case pc::EndReason::TerminalClosed: *os << "terminal closed"; return;
  }
  *os << "end reason " << static_cast<int>(reason);
}

inline void PrintTo(const Event& event, std::ostream* os) {
  switch (event.kind) {
    case Event::Kind::Key:
      *os << "key ";
      PrintTo(event.key, os);
      return;
    case Event::Kind::Click:
      *os << "click on row " << int{event.row} << ", column " << int{event.column};
      return;
    case Event::Kind::End:
      *os << "end: ";
      PrintTo(event.end, os);
      return;
    case Event::Kind::Resize:
      *os << "resize";
      return;
  }
  *os << "event of kind " << static_cast<int>(event.kind);
}

inline void PrintTo(FileError error, std::ostream* os) {
  switch (error) {
    case FileError::None: *os << "None"; return;
    case FileError::NotFound: *os << "NotFound"; return;
    case FileError::Denied: *os << "Denied"; return;
    case FileError::ReadOnly: *os << "ReadOnly"; return;
    case FileError::Locked: *os << "Locked"; return;
    case FileError::ForeignLink: *os << "ForeignLink"; return;
    case FileError::NotRegular: *os << "NotRegular"; return;
    case FileError::Full: *os << "Full"; return;
    case FileError::TooLarge: *os << "TooLarge"; return;
    case FileError::Device: *os << "Device"; return;
    case FileError::OutOfMemory: *os << "OutOfMemory"; return;
    case FileError::Other: *os << "Other"; return;
  }
  *os << "FileError " << static_cast<int>(error);
}

inline void PrintTo(FileStep step, std::ostream* os) {
  switch (step) {
    case FileStep::None: *os << "None"; return;
    case FileStep::Open: *os << "Open"; return;
    case FileStep::Read: *os << "Read"; return;
    case FileStep::Create: *os << "Create"; return;
    case FileStep::Write: *os << "Write"; return;
    case FileStep::Flush: *os << "Flush"; return;
    case FileStep::Owner: *os << "Owner"; return;
    case FileStep::Rename: *os << "Rename"; return;
  }
  *os << "FileStep " << static_cast<int>(step);
}

inline void PrintTo(OldContents old, std::ostream* os) {
  switch (old) {
    case OldContents::Unchanged: *os << "Unchanged"; return;
    case OldContents::None: *os << "None"; return;
    case OldContents::Unflushed: *os << "Unflushed"; return;
    case OldContents::Lost: *os << "Lost"; return;
  }
  *os << "OldContents " << static_cast<int>(old);
}

// Only what differs from a plain success is shown.
inline void PrintTo(const FileStatus& status, std::ostream* os) {
  *os << '{';
  if (status) {
    *os << "ok";
    if (status.step != FileStep::None) {
      *os << ", step ";
      PrintTo(status.step, os);
    }
  } else {
    PrintTo(status.error, os);
    *os << " at ";
    PrintTo(status.step, os);
  }
  if (!status.reason.empty()) *os << " (" << status.reason << ")";
  if (!status.warning.empty()) *os << ", warning (" << status.warning << ")";
  if (status.old != OldContents::Unchanged) {
    *os << ", old contents ";
    PrintTo(status.old, os);
  }
  if (!status.link.empty() || !status.link_owner.empty()) {
    *os << ", link " << status.link << " of " << status.link_owner;
  }
  *os << '}';
}

}  // namespace pc

namespace windows {

inline void PrintTo(const Rect& rect, std::ostream* os) {
  *os << "{top " << rect.top << ", left " << rect.left << ", height " << rect.height << ", width " << rect.width
      << '}';
}

}  // namespace windows
