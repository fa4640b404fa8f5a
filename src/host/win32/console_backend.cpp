#include "host/win32/console_backend.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "host/notices/screen_notices.h"
#include "host/win32/console_cells.h"
#include "host/win32/key_translation.h"
#include "host/win32/wide_text.h"

namespace host::win32 {

namespace {

using pc::kScreenColumns;
using pc::kScreenRows;

// How often a busy program looks for keys.
constexpr pc::Nanos kReadInterval = 1'000'000;
// Keys and clicks held while the console is too small, at most; more are dropped. A
// limit of its own, not the keyboard buffer's: the bytes a terminal's input
// queue holds (4096 on Linux) while the terminal host leaves keys there.
constexpr std::size_t kMostHeldKeys = 4096;

constexpr WORD kPlain = 0x07;  // light grey on black

// The live backend, for a crash to hand the console back.
ConsoleBackend* g_live = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER g_previous_filter = nullptr;

LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception) {
  if (g_live != nullptr) g_live->Restore();
  return g_previous_filter != nullptr ? g_previous_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int signal) {
  if (g_live != nullptr) g_live->Restore();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

struct WindowSize {
  int columns = 0;
  int rows = 0;
};

WindowSize SizeOf(const SMALL_RECT& window) {
  return {window.Right - window.Left + 1, window.Bottom - window.Top + 1};
}

SHORT Short(int value) { return static_cast<SHORT>(value); }

}  // namespace

std::optional<std::string> ConsoleBackend::Unusable(ConsoleApi& console) {
  DWORD mode = 0;
  if (!console.GetMode(console.Input(), mode) || !console.GetMode(console.UserBuffer(), mode)) {
    return std::string(notices::kNotATerminal);
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (console.GetInfo(console.UserBuffer(), info)) {
    const WindowSize size = SizeOf(info.srWindow);
    if (size.columns < kScreenColumns || size.rows < kScreenRows) {
      return notices::ScreenTooSmall(size.columns, size.rows);
    }
  }
  return std::nullopt;
}

ConsoleBackend::ConsoleBackend(ConsoleApi& console, EndRequests& ends, ConsoleOptions options)
    : console_(console), ends_(ends), input_(console.Input()), user_(console.UserBuffer()), mouse_(options.mouse),
      glyphs_(GlyphsOf(console.OutputCodePage(), options.ascii)) {
  if (!console_.GetMode(input_, saved_input_mode_)) throw std::runtime_error("the console's input cannot be read");
  own_ = console_.CreateBuffer();
  if (own_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create a console screen buffer");
  ends_.Take();
  try {
    CONSOLE_CURSOR_INFO cursor{};
    if (console_.GetCursor(own_, cursor)) cursor_size_ = cursor.dwSize;
    virtual_terminal_ = !options.console_palette && ProbeVirtualTerminal();
    if (virtual_terminal_) {
      writer_.emplace(ConsoleStrings(), kScreenRows, kScreenColumns, vt_output_);
      cells_.resize(static_cast<std::size_t>(kScreenRows * kScreenColumns));
    }
    // Our buffer is as large as the user's window, so that it scrolls nowhere.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (console_.GetInfo(user_, info)) {
      const WindowSize size = SizeOf(info.srWindow);
      console_.SetSize(own_, COORD{Short(size.columns), Short(size.rows)});
      console_.SetWindow(own_, SMALL_RECT{0, 0, Short(size.columns - 1), Short(size.rows - 1)});
    }
    console_.SetCursor(own_, CONSOLE_CURSOR_INFO{cursor_size_, FALSE});
    if (!console_.Activate(own_)) throw std::runtime_error("cannot show a console screen buffer");
    g_live = this;
    // Key events: no line editing, no echo, no sequences for keys; Ctrl-C
    // stays a request to end. Mouse events with quick edit off, since with
    // it on a click selects text; without the mouse, quick edit stays as the
    // user set it.
    const DWORD mode = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
                       (mouse_ ? ENABLE_MOUSE_INPUT : (saved_input_mode_ & ENABLE_QUICK_EDIT_MODE)) |
                       (saved_input_mode_ & ENABLE_INSERT_MODE);
    if (!console_.SetMode(input_, mode)) throw std::runtime_error("cannot set the console's input mode");
  } catch (...) {
    Restore();
    ends_.Release();
    throw;
  }
  g_previous_filter = SetUnhandledExceptionFilter(OnCrash);
  std::signal(SIGABRT, OnAbort);
  CheckSize(false);
}

ConsoleBackend::~ConsoleBackend() {
  Restore();
  ends_.Release();
  SetUnhandledExceptionFilter(g_previous_filter);
  std::signal(SIGABRT, SIG_DFL);
}

void ConsoleBackend::Restore() {
  if (restored_) return;
  restored_ = true;
  console_.SetMode(input_, saved_input_mode_);
  console_.Activate(user_);
  console_.CloseBuffer(own_);
  if (g_live == this) g_live = nullptr;
}

bool ConsoleBackend::ProbeVirtualTerminal() {
  constexpr DWORD kMode = ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN;
  if (!console_.SetMode(own_, kMode)) return false;
  // Some consoles take the mode but not the sequences (Wine's passes them on
  // as text): only a cursor that moves where it is sent proves them. The
  // buffer is not shown yet, and its first frame covers what this wrote.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (console_.WriteText(own_, L"\x1b[2;3H") && console_.GetInfo(own_, info) && info.dwCursorPosition.X == 2 &&
      info.dwCursorPosition.Y == 1) {
    console_.WriteText(own_, L"\x1b[H");
    return true;
  }
  console_.SetMode(own_, ENABLE_PROCESSED_OUTPUT);
  return false;
}

std::optional<pc::Event> ConsoleBackend::ClickOf(const MOUSE_EVENT_RECORD& event) {
  // The low word holds the buttons; a wheel's turn is in the high one.
  const DWORD held = event.dwButtonState & 0xFFFF;
  const DWORD before = buttons_;
  buttons_ = held;
  if (!mouse_) return std::nullopt;
  // A press, single or the second of a double click: not motion, not a
  // wheel, not a release, not another button.
  if ((event.dwEventFlags & ~static_cast<DWORD>(DOUBLE_CLICK)) != 0) return std::nullopt;
  if ((held & FROM_LEFT_1ST_BUTTON_PRESSED) == 0 || (before & FROM_LEFT_1ST_BUTTON_PRESSED) != 0) {
    return std::nullopt;
  }
  // Buffer coordinates, and the screen is drawn at the buffer's top left.
  const int column = event.dwMousePosition.X + 1;
  const int row = event.dwMousePosition.Y + 1;
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return std::nullopt;
  return pc::Event::ClickAt(row, column);
}

void ConsoleBackend::ReadInput() {
  // Bounded per call, so that a flood of pasted text cannot starve the program.
  std::vector<pc::Event> events;
  std::vector<pc::Key> keys;
  for (int reads = 0; reads < 4; ++reads) {
    const DWORD pending = console_.PendingInput();
    if (pending == 0) break;
    INPUT_RECORD records[64];
    const DWORD count = console_.ReadInput(records, std::min<DWORD>(pending, 64));
    if (count == 0) break;
    for (DWORD i = 0; i < count; ++i) {
      if (records[i].EventType == KEY_EVENT) {
        keys.clear();
        TranslateKeyEvent(records[i].Event.KeyEvent, keys);
        for (const pc::Key key : keys) events.push_back(pc::Event::OfKey(key));
      } else if (records[i].EventType == MOUSE_EVENT) {
        // While the notice stands, a click is on the notice, not on the screen.
        const auto click = ClickOf(records[i].Event.MouseEvent);
        if (click && !too_small_) events.push_back(*click);
      } else if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        resized_ = true;
      }
      // Focus and menu events say nothing to the program.
    }
  }
  for (const pc::Event& event : events) {
    if (input_events_.size() < kMostHeldKeys || notices::ActsWhileTooSmall(event)) input_events_.push_back(event);
  }
}

void ConsoleBackend::Poll(std::vector<pc::Event>& out) {
  if (ends_.Reason() != pc::EndReason::None && !end_told_) {
    out.push_back(pc::Event::EndBy(ends_.Reason()));
    end_told_ = true;
  }
  // Check points come a few hundred nanoseconds apart in a busy loop: the
  // console is asked at most once a millisecond, and at once after a wait.
  const pc::Nanos now = RealNow();
  if (read_due_ || now - last_read_ >= kReadInterval) {
    read_due_ = false;
    last_read_ = now;
    ReadInput();
  }
  if (resized_) {
    resized_ = false;
    CheckSize(true);
    out.push_back(pc::Event::Resized());
  }
  // While the screen is too small to show, keys wait: none may act unseen,
  // but F3, which loses nothing, acts at once.
  if (too_small_) {
    const auto held = std::stable_partition(input_events_.begin(), input_events_.end(),
                                            [](const pc::Event& event) { return !notices::ActsWhileTooSmall(event); });
    out.insert(out.end(), held, input_events_.end());
    input_events_.erase(held, input_events_.end());
    return;
  }
  out.insert(out.end(), input_events_.begin(), input_events_.end());
  input_events_.clear();
}

void ConsoleBackend::Wait() {
  // Events that are not keys are taken first: they would wake the wait
  // again and again.
  ReadInput();
  read_due_ = true;
  const bool acts = std::any_of(input_events_.begin(), input_events_.end(), [this](const pc::Event& event) {
    return !too_small_ || notices::ActsWhileTooSmall(event);
  });
  if (resized_ || ends_.Reason() != pc::EndReason::None || acts) return;
  HANDLE handles[2] = {ends_.Wakeup(), input_};
  WaitForMultipleObjects(2, handles, FALSE, INFINITE);
}

void ConsoleBackend::CheckSize(bool resized) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!console_.GetInfo(own_, info)) return;
  const WindowSize size = SizeOf(info.srWindow);
  // The screen is drawn at the buffer's top left: the window is kept there.
  if (info.srWindow.Left != 0 || info.srWindow.Top != 0) {
    console_.SetWindow(own_, SMALL_RECT{0, 0, Short(size.columns - 1), Short(size.rows - 1)});
  }
  if (size.columns < kScreenColumns || size.rows < kScreenRows) {
    // Drawn again for each new size, wrapped into it.
    if (!too_small_ || size.columns != notice_columns_ || size.rows != notice_rows_) {
      too_small_ = true;
      notice_columns_ = size.columns;
      notice_rows_ = size.rows;
      ShowTooSmall();
    }
    return;
  }
  if (too_small_ || resized) {
    // A console may rewrap its buffer when the window changes size.
    too_small_ = false;
    if (!writer_) BlankBeyondScreen(info);  // the sequences' redraw clears it all
    Redraw(true);
  }
}

void ConsoleBackend::BlankBeyondScreen(const CONSOLE_SCREEN_BUFFER_INFO& info) {
  // What the rewrap moved past the screen, in the part of the buffer the
  // window shows.
  const int columns = std::min<int>(info.dwSize.X, SizeOf(info.srWindow).columns);
  const int rows = std::min<int>(info.dwSize.Y, SizeOf(info.srWindow).rows);
  CHAR_INFO blank{};
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = kPlain;
  const auto widest = static_cast<std::size_t>(std::max(columns, kScreenColumns));
  std::vector<CHAR_INFO> blanks(widest * static_cast<std::size_t>(rows), blank);
  if (columns > kScreenColumns) {
    SMALL_RECT right{Short(kScreenColumns), 0, Short(columns - 1), Short(rows - 1)};
    console_.WriteCells(own_, blanks.data(), COORD{Short(columns - kScreenColumns), Short(rows)}, right);
  }
  if (rows > kScreenRows) {
    SMALL_RECT below{0, Short(kScreenRows), Short(kScreenColumns - 1), Short(rows - 1)};
    console_.WriteCells(own_, blanks.data(), COORD{Short(kScreenColumns), Short(rows - kScreenRows)}, below);
  }
}

void ConsoleBackend::ShowTooSmall() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!console_.GetInfo(own_, info)) return;
  const int columns = std::min<int>(info.dwSize.X, std::max<int>(kScreenColumns, SizeOf(info.srWindow).columns));
  const int rows = std::min<int>(info.dwSize.Y, std::max<int>(kScreenRows, SizeOf(info.srWindow).rows));
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  for (CHAR_INFO& cell : cells) {
    cell.Char.UnicodeChar = L' ';
    cell.Attributes = kPlain;
  }
  // Its words wrapped into the window, which may show less than the buffer.
  const WindowSize window = SizeOf(info.srWindow);
  const std::vector<std::string> lines =
      notices::TooSmallNoticeLines(std::min(window.columns, columns), std::min(window.rows, rows));
  for (std::size_t row = 0; row < lines.size(); ++row) {
    // ASCII: each byte is its own UTF-16 unit.
    for (std::size_t i = 0; i < lines[row].size(); ++i) {
      cells[row * static_cast<std::size_t>(columns) + i].Char.UnicodeChar = static_cast<WCHAR>(lines[row][i]);
    }
  }
  SMALL_RECT region{0, 0, Short(columns - 1), Short(rows - 1)};
  console_.WriteCells(own_, cells.data(), COORD{Short(columns), Short(rows)}, region);
  console_.SetCursor(own_, CONSOLE_CURSOR_INFO{cursor_size_, FALSE});
  vt_output_.Overdrawn();
  drawn_valid_ = false;
  shown_cursor_visible_ = false;
}

void ConsoleBackend::DrawRowByAttribute(int row, int first, int last) {
  CHAR_INFO cells[kScreenColumns];
  for (int column = first; column <= last; ++column) {
    const std::size_t at = 2 * static_cast<std::size_t>(row * kScreenColumns + column);
    CHAR_INFO& cell = cells[column - first];
    cell.Char.UnicodeChar = CellCharacter(shown_[at], shown_[at + 1], monochrome_, glyphs_);
    cell.Attributes = CellAttributeOf(shown_[at], shown_[at + 1], monochrome_, glyphs_);
  }
  SMALL_RECT region{Short(first), Short(row), Short(last), Short(row)};
  console_.WriteCells(own_, cells, COORD{Short(last - first + 1), 1}, region);
}

void ConsoleBackend::WriteSequences(std::string_view bytes) {
  console_.WriteText(own_, ToWide(bytes));
  position_valid_ = false;  // written text moves the cursor
}

void ConsoleBackend::Redraw(bool everything) {
  if (too_small_) return;  // the notice stands
  if (everything) drawn_valid_ = false;
  if (writer_) {
    DrawBySequences();
  } else {
    DrawByAttribute();
  }
  drawn_valid_ = true;
  ShowCursor();
}

void ConsoleBackend::DrawBySequences() {
  if (!drawn_valid_) writer_->Forget();
  for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i] = CellLook(shown_[2 * i], shown_[2 * i + 1], monochrome_, glyphs_);
  std::string frame;
  writer_->Write(cells_, frame);
  // The cursor, shown or hidden, is placed by the writer, which knows where
  // the frame left it.
  writer_->MoveCursor(cursor_row_ - 1, cursor_column_ - 1, frame);
  if (!frame.empty()) vt_output_.Frame(frame);
  position_valid_ = true;
  shown_cursor_row_ = cursor_row_;
  shown_cursor_column_ = cursor_column_;
}

void ConsoleBackend::DrawByAttribute() {
  for (int row = 0; row < kScreenRows; ++row) {
    int first = -1, last = -1;
    for (int column = 0; column < kScreenColumns; ++column) {
      const auto i = static_cast<std::size_t>(row * kScreenColumns + column);
      const auto cell = static_cast<std::uint16_t>(shown_[2 * i] | (shown_[2 * i + 1] << 8));
      if (drawn_valid_ && drawn_[i] == cell) continue;
      drawn_[i] = cell;
      if (first < 0) first = column;
      last = column;
    }
    if (first >= 0) DrawRowByAttribute(row, first, last);
  }
}

void ConsoleBackend::ShowCursor() {
  // Hidden too, the cursor stands where the PC keeps it: screen readers
  // follow it either way.
  if (!position_valid_ || shown_cursor_row_ != cursor_row_ || shown_cursor_column_ != cursor_column_) {
    console_.MoveCursor(own_, COORD{Short(cursor_column_ - 1), Short(cursor_row_ - 1)});
    position_valid_ = true;
    shown_cursor_row_ = cursor_row_;
    shown_cursor_column_ = cursor_column_;
  }
  if (shown_cursor_visible_ != cursor_visible_) {
    console_.SetCursor(own_, CONSOLE_CURSOR_INFO{cursor_size_, cursor_visible_ ? TRUE : FALSE});
    shown_cursor_visible_ = cursor_visible_;
  }
}

void ConsoleBackend::Present(const pc::ScreenImage& image) {
  std::memcpy(shown_.data(), image.cells, shown_.size());
  if (image.monochrome != monochrome_) drawn_valid_ = false;
  monochrome_ = image.monochrome;
  cursor_row_ = image.cursor_row;
  cursor_column_ = image.cursor_column;
  cursor_visible_ = image.cursor_visible;
  // A window made smaller sends no event on some consoles: looked at once a frame.
  CheckSize(false);
  Redraw(false);
}

}  // namespace host::win32
