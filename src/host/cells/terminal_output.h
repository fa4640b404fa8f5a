#pragma once
// The way to one terminal. The frame writer sends its frames here and keeps
// what the terminal shows, its pen and its cursor, and all of that holds
// only while nothing else writes there: what goes through here, or
// is said here to have gone past it, makes it unknown to the frame writer at
// once, so that no caller has to remember to tell the writer. Bytes that change
// nothing shown (a question to the terminal, the cursor's shape) may pass it.

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

namespace host::cells {

class TerminalOutput {
 public:
  using Send = std::function<void(std::string_view)>;
  explicit TerminalOutput(Send send) : send_(std::move(send)) {}
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;

  // Anything but a frame: afterwards the pen, the cursor and the screen are
  // unknown.
  void Write(std::string_view bytes) {
    send_(bytes);
    ++drawn_;
  }
  // The terminal was written to some other way (curses, the console's own
  // calls): the pen alone may have changed (as curses shows or hides the
  // cursor), or the screen may show anything.
  void PenChanged() { ++pen_; }
  void Overdrawn() { ++drawn_; }

  // Advanced by each of the above; the frame writer compares.
  std::uint32_t PenEpoch() const { return pen_; }
  std::uint32_t DrawnEpoch() const { return drawn_; }

 private:
  // The frame writer's own bytes, which it alone sends.
  friend class FrameWriter;
  void Frame(std::string_view bytes) const { send_(bytes); }

  Send send_;
  std::uint32_t pen_ = 0, drawn_ = 0;
};

}  // namespace host::cells
