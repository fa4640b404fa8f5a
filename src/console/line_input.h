#pragma once
// The line input: a prompt, one line typed and edited at the cursor, and the
// numbers taken from it. What the last line wrote is remembered, so that a
// refused entry can be taken off the screen again.

#include <cstddef>
#include <string_view>
#include <vector>

#include "console/key_traps.h"
#include "console/text_screen.h"

namespace console {

inline constexpr std::size_t kMaxInputLine = 255;

class LineInput {
 public:
  LineInput(TextScreen& screen, KeyTraps& keys) : screen_(screen), keys_(keys) {}

  // Shows the prompt, reads one edited line and takes `count` numbers from it.
  std::vector<float> InputNumbers(std::string_view prompt, int count);
  // Puts back the cells of `before` that the last line input did not write:
  // the screen is then what that input alone would have left on `before`.
  void RestoreAroundLastLine(const ScreenCells& before);

 private:
  // The cursor as a cell number counted from row 1 as it stood when the line
  // input began, so that scrolling does not move it.
  int Position() const;

  TextScreen& screen_;
  KeyTraps& keys_;
  // What the last line input wrote: the cells from first_ up to end_, in
  // Position terms; scroll_base_ is the screen's scroll count when it began.
  int scroll_base_ = 0;
  int first_ = 0;
  int end_ = 0;
};

}  // namespace console
