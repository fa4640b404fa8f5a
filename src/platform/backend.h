#pragma once
// The seam between the emulated PC and whatever shows it: a terminal or the
// headless machine of the tests.

#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "platform/key.h"

namespace platform {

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

class Backend {
 public:
  virtual ~Backend() = default;
  virtual Clock& GetClock() = 0;
  // Appends the keys that have arrived; never blocks.
  virtual void PollKeys(std::vector<Key>& out) = 0;
  // Blocks until a key, a resize or a signal may have arrived.
  virtual void WaitForEvent() = 0;
  virtual void Present(const ScreenImage& image) = 0;
  // A terminating signal that asked the program to end (0: none).
  virtual int PendingSignal() = 0;
  // Told at every check point, with the running count of them and the
  // statement that follows.
  virtual void OnCheckPoint(std::uint64_t /*count*/, int /*location*/) {}
};

}  // namespace platform
