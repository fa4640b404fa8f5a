#include "host/win32/sequence_drawing.h"

#include <cstddef>

#include "host/win32/console_cells.h"
#include "host/win32/wide_text.h"

namespace host::win32 {

SequenceDrawing::SequenceDrawing(ConsoleApi& console, HANDLE buffer, ConsoleCursor& cursor, cells::Glyphs glyphs)
    : console_(console), buffer_(buffer), cursor_(cursor), glyphs_(glyphs),
      writer_(ConsoleStrings(), pc::kScreenRows, pc::kScreenColumns, output_),
      cells_(static_cast<std::size_t>(pc::kScreenRows * pc::kScreenColumns)) {}

void SequenceDrawing::Draw(const ShownScreen& screen) {
  if (!known_) writer_.Forget();
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    cells_[i] = CellLook(screen.cells[2 * i], screen.cells[2 * i + 1], screen.monochrome, glyphs_);
  }
  // The cursor, shown or hidden, is placed by the writer, which knows where
  // the frame left it.
  writer_.Show(cells_, screen.cursor_row - 1, screen.cursor_column - 1);
  cursor_.PlacedAt(screen.cursor_row, screen.cursor_column);
  known_ = true;
}

void SequenceDrawing::Overdrawn() {
  output_.Overdrawn();
  known_ = false;
}

void SequenceDrawing::Write(std::string_view bytes) {
  console_.WriteText(buffer_, ToWide(bytes));
  cursor_.Lost();  // written text moves the cursor
}

}  // namespace host::win32
