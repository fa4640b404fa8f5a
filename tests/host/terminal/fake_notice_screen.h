#pragma once
// Curses's screen in memory: the notice it was given and the cursor shown,
// each told to the terminal's output as curses's own would be.

#include <algorithm>
#include <string>
#include <vector>

#include "host/cells/terminal_output.h"
#include "host/terminal/notice_screen.h"

namespace testing_support {

class FakeNoticeScreen : public host::terminal::NoticeScreen {
 public:
  explicit FakeNoticeScreen(host::cells::TerminalOutput& output) : output_(output) {}

  // The terminal's real size, which TakeSize takes.
  int real_rows = 25, real_columns = 80;
  int rows = 25, columns = 80;
  std::vector<std::string> notice;
  int notices = 0;  // times the notice was drawn
  bool cursor_visible = false;
  int refreshes = 0;

  int Rows() override { return rows; }
  int Columns() override { return columns; }
  void TakeSize() override {
    rows = std::min(real_rows, 25);
    columns = std::min(real_columns, 80);
  }
  void DrawNotice(const std::vector<std::string>& lines) override {
    notice = lines;
    ++notices;
    output_.Overdrawn();
  }
  void ShowCursor(bool visible) override {
    cursor_visible = visible;
    output_.PenChanged();
  }
  void Refresh() override { ++refreshes; }

 private:
  host::cells::TerminalOutput& output_;
};

}  // namespace testing_support
