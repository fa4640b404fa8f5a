#include "console/line_input.h"

#include <algorithm>
#include <string>

#include "text/numbers.h"

namespace console {

int LineInput::Position() const {
  return (screen_.CursorRow() - 1 + screen_.Scrolls() - scroll_base_) * kColumns + (screen_.CursorColumn() - 1);
}

std::vector<float> LineInput::InputNumbers(std::string_view prompt, int count) {
  using Code = pc::Key::Code;
  scroll_base_ = screen_.Scrolls();
  first_ = Position();
  end_ = first_;
  const auto track = [this] { end_ = std::max(end_, Position()); };
  screen_.Print(prompt);
  track();
  screen_.ShowCursor(true);
  std::string line;
  for (bool done = false; !done;) {
    const pc::Key key = keys_.NextKey();
    switch (key.code) {
      case Code::Char:
        if (line.size() < kMaxInputLine) {
          line += static_cast<char>(key.ch);
          screen_.Print(std::string_view(&line.back(), 1));
          track();
        }
        break;
      case Code::Backspace:
      case Code::Left:
        if (!line.empty()) {
          line.pop_back();
          screen_.BackOneCell();
        }
        break;
      case Code::Escape:
        for (; !line.empty(); line.pop_back()) screen_.BackOneCell();
        break;
      case Code::Enter:
        done = true;
        break;
      case Code::Value: {
        // A number picked on the screen is the next value of the list: a
        // comma first where the line does not already end with a separator.
        // All of it or nothing, so that a cut-off number is never typed.
        std::string text = std::to_string(key.ch);
        if (!line.empty() && line.back() != ',' && line.back() != ' ') text.insert(0, 1, ',');
        if (line.size() + text.size() > kMaxInputLine) break;
        line += text;
        screen_.Print(text);
        track();
        break;
      }
      default:
        break;  // function keys that are not trapped do nothing in a line
    }
  }
  screen_.ShowCursor(false);
  screen_.EndLine();
  return text::ScanTypedNumbers(line, count);
}

void LineInput::RestoreAroundLastLine(const ScreenCells& before) {
  const int scrolled = screen_.Scrolls() - scroll_base_;
  // Rows that scrolling brought in at the bottom held nothing of `before`.
  for (int cell = 0; cell < (kRows - scrolled) * kColumns; ++cell) {
    const int position = cell + scrolled * kColumns;
    if (position >= first_ && position < end_) continue;
    screen_.RestoreCell(cell, before, position);
  }
}

}  // namespace console
