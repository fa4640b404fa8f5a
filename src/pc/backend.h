#pragma once
// The seam between the emulated PC and whatever shows it: a host's screen (a
// terminal, the Windows console), the screenless run of --show and --set, or
// the tests' machine.

#include <cstdint>
#include <vector>

#include "pc/clock.h"
#include "pc/key.h"

namespace pc {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenBytes = kScreenRows * kScreenColumns * 2;

// Page 0 of the segment the current mode selects, as the display shows it.
struct ScreenImage {
  const std::uint8_t* cells = nullptr;  // kScreenBytes: character, attribute, ...
  bool monochrome = false;
  int cursor_row = 1;  // 1-based
  int cursor_column = 1;
  bool cursor_visible = false;
};

// Why the program was asked to end from outside. Each host tells its own
// requests by these, and its main ends the process as the host's own programs
// end for the same reason.
enum class EndReason : std::uint8_t {
  None,
  Interrupt,       // Ctrl-C
  Break,           // Ctrl-Break
  Terminate,       // another program, a logoff or a shutdown asked
  HangUp,          // the line or the session hung up
  TerminalClosed,  // the terminal or the console window went away
};

// What can happen to the program from outside: a key, a click of the left
// mouse button on a cell of the screen, a request to end, or a new size of
// the screen, which the display has already taken care of.
struct Event {
  enum class Kind : std::uint8_t { Key, Click, End, Resize };
  Kind kind = Kind::Key;
  Key key{};
  EndReason end = EndReason::None;  // for End: why
  std::uint8_t row = 0;             // for Click: 1-based, on the 25 x 80 screen
  std::uint8_t column = 0;

  static Event OfKey(Key k) { return {Kind::Key, k, EndReason::None, 0, 0}; }
  static Event ClickAt(int row, int column) {
    return {Kind::Click, {}, EndReason::None, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column)};
  }
  static Event EndBy(EndReason reason) { return {Kind::End, {}, reason, 0, 0}; }
  static Event Resized() { return {Kind::Resize, {}, EndReason::None, 0, 0}; }
  friend bool operator==(const Event&, const Event&) = default;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual Clock& GetClock() = 0;
  // Appends what has happened since the last call; never blocks.
  virtual void Poll(std::vector<Event>& out) = 0;
  // Blocks until an event may have happened.
  virtual void Wait() = 0;
  virtual void Present(const ScreenImage& image) = 0;
  // Whether the display can take a frame now. A slow terminal still busy with
  // the last one says no: the frame stays in video memory and its changes go
  // out with a later one.
  virtual bool ReadyForFrame() { return true; }
};

}  // namespace pc
