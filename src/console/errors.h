#pragma once
// The two ways the program's flow ends, and the counter that says where a
// run-time error happened. Both ends unwind to the top of the program so that
// the terminal is always restored on the way out.

#include <string>
#include <utility>

#include "pc/backend.h"

namespace console {

// Run-time error numbers.
inline constexpr int kIllegalFunctionCall = 5;  // colour or cursor value out of range
inline constexpr int kOverflow = 6;             // a real too large for a 16-bit integer
inline constexpr int kOutOfMemory = 7;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccessError = 75;

struct RuntimeError {
  int code = 0;
  int location = 0;
  std::string sentence;  // one plain sentence for people, shown after the terminal is back
};

struct ProgramEnd {
  int status = 0;
  // Asked to end from outside: the main ends by it once the screen is back.
  pc::EndReason end = pc::EndReason::None;
};

// The statement being run, as the last check point named it: a run-time
// error says where it happened.
class ProgramCounter {
 public:
  int Location() const { return location_; }
  void MoveTo(int location) { location_ = location; }
  [[noreturn]] void Fail(int code, std::string sentence) const {
    throw RuntimeError{code, location_, std::move(sentence)};
  }

 private:
  int location_ = 0;
};

}  // namespace console
