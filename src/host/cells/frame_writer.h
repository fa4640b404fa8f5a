#pragma once
// Writes a frame to the terminal as the few bytes that change what it shows:
// only the colour or attribute that differs from the cell before, blank runs
// erased rather than written, and the cheaper of a cursor move and the cells
// it would pass over. A slow line takes a frame in a fraction of the time.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/cells/colour.h"
#include "host/cells/terminal_output.h"

namespace host::cells {

// A cell as the terminal shows it.
// Small, since a screen of them is kept twice.
struct TerminalCell {
  std::array<char, 4> glyph{' '};  // the bytes of one character
  std::uint8_t glyph_size = 1;
  bool bold = false, blink = false, underline = false, reverse = false;
  bool alternate = false;  // the glyph is of the line-drawing set
  Colour foreground, background;

  std::string_view Glyph() const { return {glyph.data(), glyph_size}; }
  void SetGlyph(std::string_view bytes) {
    glyph_size = static_cast<std::uint8_t>(std::min(bytes.size(), glyph.size()));
    std::copy_n(bytes.begin(), glyph_size, glyph.begin());
  }
  friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

// The terminal's control strings, as its terminfo entry gives them; an empty
// one is a capability the terminal lacks.
struct TerminalStrings {
  std::function<std::string(int row, int column)> move;  // 0-based
  std::function<std::string(int column)> move_in_row;    // empty where there is none
  std::function<std::string(Colour colour)> foreground, background;  // never the default
  std::function<std::string(int count)> erase_characters;  // empty where there is none
  std::string clear, clear_to_end_of_line, normal, bold, blink, underline, reverse;
  std::string enter_alternate, exit_alternate;
  bool background_erase = false;   // erasing fills with the current background
  bool last_cell_scrolls = false;  // writing the bottom right cell scrolls the screen
};

// What one frame sent.
struct SentFrame {
  bool cells = false;            // the cells took bytes to show
  std::size_t cursor_bytes = 0;  // the cursor's move took these
  std::size_t bytes = 0;         // all of it, with what led it
};

// Sends its bytes through `output`'s Frame, which outlives it; whatever else
// reaches the terminal is noticed there.
class FrameWriter {
 public:
  // std::invalid_argument for a screen of no cells.
  FrameWriter(TerminalStrings strings, int rows, int columns, const TerminalOutput& output);
  // What the terminal shows is not known: the next frame clears it first.
  void Forget() { known_ = false; }
  // Sends, in one piece, `lead` (bytes that change nothing kept here, as the
  // cursor's shape), what makes the terminal show `cells` (rows x columns,
  // row by row), and the cheapest way to put the cursor at `row`, `column`
  // (0-based); nothing where all of that is nothing. std::invalid_argument,
  // with nothing sent, for a frame of any other size.
  SentFrame Show(const std::vector<TerminalCell>& cells, int row, int column, std::string_view lead = {});
  // Sends normal attributes, for whatever draws next; the cursor's place is lost.
  void Normal();

 private:
  // What the output says others have done since the last look.
  void Notice();
  // Appends what makes the terminal show `cells`.
  void Draw(const std::vector<TerminalCell>& cells, std::string& out);
  static bool Blank(const TerminalCell& cell);
  // Whether an erase leaves `cell` behind, with the pen set to it.
  bool ErasesTo(const TerminalCell& cell) const;
  void Clear(const std::vector<TerminalCell>& cells, std::string& out);
  void SetPen(const TerminalCell& cell, std::string& out);
  void GoTo(int row, int column, const std::vector<TerminalCell>& cells, std::string& out);
  void Put(int index, const TerminalCell& cell, std::string& out);

  TerminalStrings strings_;
  int rows_, columns_;
  const TerminalOutput& output_;
  std::uint32_t pen_epoch_, drawn_epoch_;
  std::vector<TerminalCell> shown_;
  bool known_ = false;
  TerminalCell pen_;
  bool pen_known_ = false;
  int row_ = -1, column_ = -1;  // the cursor; -1 where it is not known
  std::string frame_;  // the bytes of one frame, kept for their room
};

}  // namespace host::cells
