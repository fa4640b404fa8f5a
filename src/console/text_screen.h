#pragma once
// The 25 x 80 text screen that printing, clearing, cursor placement and the
// colour selection work on: a cursor, the selected colours, and the cells of
// the active video page.

#include <array>
#include <cstdint>
#include <string_view>

#include "console/errors.h"
#include "pc/machine.h"

namespace console {

inline constexpr int kRows = pc::kScreenRows;
inline constexpr int kColumns = pc::kScreenColumns;

// The 25 x 80 cells, character and attribute.
using ScreenCells = std::array<std::uint8_t, pc::kScreenBytes>;

class TextScreen {
 public:
  TextScreen(pc::Machine& machine, const ProgramCounter& counter) : machine_(machine), counter_(counter) {}

  // Colours 7 on 0, cursor at the top left and hidden.
  void Start();

  // Foreground 0-31 (16-31 blink), background 0-15 (shown mod 8); else error 5.
  void SetColors(int foreground, int background);
  // Rounds both values to integers first (error 6 when one does not fit).
  void SetColors(float foreground, float background);
  // Row 1-25, column 1-80; else error 5.
  void Locate(int row, int column);
  void Cls();
  // Wraps at column 80; past row 25 the screen scrolls.
  void Print(std::string_view text);
  void EndLine();
  // The cursor back one cell, across a row's start, and that cell blanked;
  // nothing at the top left.
  void BackOneCell();
  void ShowCursor(bool visible);

  ScreenCells Save() const;
  void Restore(const ScreenCells& before);
  // Cell `cell` (0 to 1999, row by row) as cell `from` of `before` was.
  void RestoreCell(int cell, const ScreenCells& before, int from);

  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  std::uint8_t Attribute() const { return attribute_; }
  // Every scroll so far: a line input counts its rows by it.
  int Scrolls() const { return scrolls_; }

 private:
  void PutCell(int row, int column, std::uint8_t ch);
  void NextRow();
  void ScrollUp();
  void SyncCursor();

  pc::Machine& machine_;
  const ProgramCounter& counter_;
  int row_ = 1;
  int column_ = 1;  // 81: the next character goes to the next row
  std::uint8_t attribute_ = 7;
  bool cursor_visible_ = false;
  int scrolls_ = 0;
};

}  // namespace console
