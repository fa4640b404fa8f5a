#pragma once
// Keys and clicks between the console's reads and the program's polls, with
// the hold while the screen is too small to show: keys wait, F3 passes,
// clicks are dropped. The cadence of the reads is kept here too.

#include <cstddef>
#include <deque>
#include <vector>

#include "pc/backend.h"

namespace host::win32 {

class InputHold {
 public:
  // How often a busy program looks for keys.
  static constexpr pc::Nanos kPollInterval = 1'000'000;
  // Keys and clicks held while the console is too small, at most; more are
  // dropped. A limit of its own, not the keyboard buffer's: the bytes a
  // terminal's input queue holds (4096 on Linux) while the terminal host
  // leaves keys there.
  static constexpr std::size_t kMostHeldKeys = 4096;

  // Whether the console is to be read at `now`.
  bool ReadDue(pc::Nanos now);
  // A wait has read the console: the next poll reads it again at once.
  void Waited() { read_due_ = true; }
  // `events`, as read, held until the next poll.
  void Hold(const std::vector<pc::Event>& events, bool too_small);
  // What is held, into `out`; while too small only what acts then.
  void Release(std::vector<pc::Event>& out, bool too_small);
  // Whether Release would hand anything out now.
  bool Releases(bool too_small) const;

 private:
  std::deque<pc::Event> events_;
  pc::Nanos last_read_ = 0;
  bool read_due_ = true;
};

}  // namespace host::win32
