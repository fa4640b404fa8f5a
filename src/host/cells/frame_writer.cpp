#include "host/cells/frame_writer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace host::cells {

namespace {
int Checked(int rows, int columns) {
  if (rows <= 0 || columns <= 0) {
    throw std::invalid_argument("a screen of " + std::to_string(rows) + " x " + std::to_string(columns));
  }
  return rows * columns;
}
}  // namespace

FrameWriter::FrameWriter(TerminalStrings strings, int rows, int columns, const TerminalOutput& output)
    : strings_(std::move(strings)), rows_(rows), columns_(columns), output_(output),
      pen_epoch_(output.PenEpoch()), drawn_epoch_(output.DrawnEpoch()),
      shown_(static_cast<std::size_t>(Checked(rows, columns))) {}

void FrameWriter::Notice() {
  if (output_.DrawnEpoch() != drawn_epoch_) {
    drawn_epoch_ = output_.DrawnEpoch();
    known_ = false;
    pen_known_ = false;
    row_ = column_ = -1;
  }
  if (output_.PenEpoch() != pen_epoch_) {
    pen_epoch_ = output_.PenEpoch();
    pen_known_ = false;
  }
}

namespace {
// The colours and attributes alike, whatever the glyph.
bool SameStyle(const TerminalCell& a, const TerminalCell& b) {
  return a.foreground == b.foreground && a.background == b.background && a.bold == b.bold && a.blink == b.blink &&
         a.underline == b.underline && a.reverse == b.reverse && a.alternate == b.alternate;
}
}  // namespace

bool FrameWriter::Blank(const TerminalCell& cell) {
  return cell.Glyph() == " " && !cell.underline && !cell.reverse && !cell.alternate && !cell.bold && !cell.blink;
}

bool FrameWriter::ErasesTo(const TerminalCell& cell) const {
  return Blank(cell) && (strings_.background_erase || (cell.foreground.IsDefault() && cell.background.IsDefault()));
}

void FrameWriter::SetPen(const TerminalCell& cell, std::string& out) {
  // An attribute is turned off, or a colour back to the default, only by
  // the normal attributes; the rest is then set again.
  const bool off = !pen_known_ || (pen_.bold && !cell.bold) || (pen_.blink && !cell.blink) ||
                   (pen_.underline && !cell.underline) || (pen_.reverse && !cell.reverse) ||
                   (cell.foreground.IsDefault() && !pen_.foreground.IsDefault()) ||
                   (cell.background.IsDefault() && !pen_.background.IsDefault());
  if (off) {
    const bool normal_exits_alternate =
        strings_.exit_alternate.empty() || strings_.normal.find(strings_.exit_alternate) != std::string::npos;
    const bool alternate = pen_known_ && pen_.alternate && !normal_exits_alternate;
    out += strings_.normal;
    if (!pen_known_ && !normal_exits_alternate) out += strings_.exit_alternate;
    pen_ = TerminalCell{};
    pen_.alternate = alternate;
    pen_known_ = true;
  }
  if (cell.bold && !pen_.bold) out += strings_.bold;
  if (cell.blink && !pen_.blink) out += strings_.blink;
  if (cell.underline && !pen_.underline) out += strings_.underline;
  if (cell.reverse && !pen_.reverse) out += strings_.reverse;
  if (cell.alternate != pen_.alternate) out += cell.alternate ? strings_.enter_alternate : strings_.exit_alternate;
  if (cell.foreground != pen_.foreground) out += strings_.foreground(cell.foreground);
  if (cell.background != pen_.background) out += strings_.background(cell.background);
  pen_ = cell;
}

void FrameWriter::Clear(const std::vector<TerminalCell>& cells, std::string& out) {
  // Cleared in the colour most blank cells have: those then cost nothing.
  std::vector<std::pair<TerminalCell, int>> blanks;  // a few colours at most
  TerminalCell most;
  int most_count = -1;
  for (const TerminalCell& cell : cells) {
    if (!Blank(cell)) continue;
    auto counted = std::find_if(blanks.begin(), blanks.end(), [&cell](const auto& b) { return b.first == cell; });
    if (counted == blanks.end()) counted = blanks.insert(blanks.end(), {cell, 0});
    if (++counted->second > most_count) {
      most_count = counted->second;
      most = cell;
    }
  }
  if (!strings_.background_erase) most = TerminalCell{};
  SetPen(most, out);
  out += strings_.clear;
  row_ = 0;
  column_ = 0;
  for (TerminalCell& cell : shown_) cell = most;
  known_ = true;
}

void FrameWriter::GoTo(int row, int column, const std::vector<TerminalCell>& cells, std::string& out) {
  if (row == row_ && column == column_) return;
  std::string move = strings_.move(row, column);
  if (row == row_ && strings_.move_in_row) {
    std::string in_row = strings_.move_in_row(column);
    if (!in_row.empty() && in_row.size() < move.size()) move = std::move(in_row);
  }
  // Rewriting the cells in between is cheaper when they are few and in the
  // pen's colours: the pen the terminal has, which after something else has
  // written to it is not known.
  if (pen_known_ && row == row_ && column_ >= 0 && column > column_) {
    std::string over;
    for (int c = column_; c < column && over.size() < move.size(); ++c) {
      const TerminalCell& passed = cells[static_cast<std::size_t>(row * columns_ + c)];
      if (passed != shown_[static_cast<std::size_t>(row * columns_ + c)] || !SameStyle(passed, pen_)) break;
      over += passed.Glyph();
      if (c + 1 == column && over.size() < move.size()) {
        out += over;
        column_ = column;
        return;
      }
    }
  }
  out += move;
  row_ = row;
  column_ = column;
}

void FrameWriter::Put(int index, const TerminalCell& cell, std::string& out) {
  SetPen(cell, out);
  out += cell.Glyph();
  shown_[static_cast<std::size_t>(index)] = cell;
  // Past the last column the cursor's place depends on the terminal.
  if (++column_ >= columns_) row_ = column_ = -1;
}

SentFrame FrameWriter::Show(const std::vector<TerminalCell>& cells, int row, int column, std::string_view lead) {
  if (cells.size() != shown_.size()) {
    throw std::invalid_argument("a frame of " + std::to_string(cells.size()) + " cells for a screen of " +
                                std::to_string(rows_) + " x " + std::to_string(columns_));
  }
  Notice();
  SentFrame sent;
  frame_.assign(lead);
  Draw(cells, frame_);
  sent.cells = frame_.size() != lead.size();
  // The cells passed over, if rewritten, are those the terminal now shows.
  const std::size_t before_move = frame_.size();
  GoTo(row, column, shown_, frame_);
  sent.cursor_bytes = frame_.size() - before_move;
  sent.bytes = frame_.size();
  if (!frame_.empty()) output_.Frame(frame_);
  return sent;
}

void FrameWriter::Draw(const std::vector<TerminalCell>& cells, std::string& out) {
  if (!known_) Clear(cells, out);
  for (int row = 0; row < rows_; ++row) {
    int column = 0;
    while (column < columns_) {
      const int index = row * columns_ + column;
      const TerminalCell& cell = cells[static_cast<std::size_t>(index)];
      if (cell == shown_[static_cast<std::size_t>(index)] ||
          (strings_.last_cell_scrolls && row == rows_ - 1 && column == columns_ - 1)) {
        ++column;
        continue;
      }
      if (ErasesTo(cell)) {
        int end = column;
        while (end < columns_ && cells[static_cast<std::size_t>(row * columns_ + end)] == cell) ++end;
        const int run = end - column;
        std::string erase;
        if (end == columns_ && !strings_.clear_to_end_of_line.empty()) {
          erase = strings_.clear_to_end_of_line;
        } else if (strings_.erase_characters && run > 1) {
          erase = strings_.erase_characters(run);
          // The cursor stays where the erase began: the next cell needs a move.
          if (erase.size() + 6 >= static_cast<std::size_t>(run)) erase.clear();
        }
        if (!erase.empty()) {
          GoTo(row, column, cells, out);
          SetPen(cell, out);
          out += erase;
          for (int c = column; c < end; ++c) shown_[static_cast<std::size_t>(row * columns_ + c)] = cell;
          column = end;
          continue;
        }
      }
      GoTo(row, column, cells, out);
      Put(index, cell, out);
      ++column;
    }
  }
}

void FrameWriter::Normal() {
  Notice();
  if (pen_known_ && !SameStyle(pen_, TerminalCell{})) output_.Frame(strings_.normal);
  pen_known_ = false;
  row_ = column_ = -1;
}

}  // namespace host::cells
