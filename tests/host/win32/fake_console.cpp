#include "fake_console.h"

#include <algorithm>

#include "host/win32/wide_text.h"

namespace testing_support {

FakeConsole::FakeConsole(int columns, int rows, Sequences sequences)
    : sequences_(sequences), input_event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  Buffer user;
  Fit(user, COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)});
  user.window = SMALL_RECT{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
  // What the user had on the screen, to be found again unchanged.
  for (Cell& cell : user.cells) cell.glyph = L'u';
  user.cursor = COORD{3, 7};
  buffers_[kUser] = user;
}

FakeConsole::~FakeConsole() { CloseHandle(input_event_); }

FakeConsole::Buffer& FakeConsole::Own() { return buffers_.at(last_created_); }

FakeConsole::Buffer* FakeConsole::Find(HANDLE handle) {
  const auto found = buffers_.find(handle);
  return found == buffers_.end() || found->second.closed ? nullptr : &found->second;
}

void FakeConsole::Fit(Buffer& buffer, COORD size) {
  std::vector<Cell> cells(static_cast<std::size_t>(size.X * size.Y));
  for (int row = 0; row < std::min(size.Y, buffer.size.Y) && !buffer.cells.empty(); ++row) {
    for (int column = 0; column < std::min(size.X, buffer.size.X); ++column) {
      cells[static_cast<std::size_t>(row * size.X + column)] = buffer.At(column, row);
    }
  }
  buffer.cells = std::move(cells);
  buffer.size = size;
}

void FakeConsole::Rewrap(Buffer& buffer, COORD size) {
  std::vector<Cell> cells(static_cast<std::size_t>(size.X * size.Y));
  std::vector<Cell> line;
  int to = 0;  // the next row of the new buffer
  for (int row = 0; row < buffer.size.Y; ++row) {
    for (int column = 0; column < buffer.size.X; ++column) line.push_back(buffer.At(column, row));
    if (line.back() != Cell{} && row + 1 < buffer.size.Y) continue;
    while (!line.empty() && line.back() == Cell{}) line.pop_back();
    std::size_t from = 0;
    do {
      for (int column = 0; column < size.X && from < line.size(); ++column, ++from) {
        if (to < size.Y) cells[static_cast<std::size_t>(to * size.X + column)] = line[from];
      }
      ++to;
    } while (from < line.size());
    line.clear();
  }
  buffer.cells = std::move(cells);
  buffer.size = size;
}

std::string FakeConsole::Row(int row) {
  Buffer& own = Own();
  std::wstring text;
  for (int column = 0; column < own.size.X; ++column) text += own.At(column, row).glyph;
  return host::win32::ToUtf8(text);
}

void FakeConsole::Resize(int columns, int rows, bool with_event) {
  Buffer* buffer = Find(active_);
  const COORD size{static_cast<SHORT>(columns), static_cast<SHORT>(rows)};
  if (rewraps) {
    Rewrap(*buffer, size);
  } else {
    Fit(*buffer, size);
  }
  buffer->window = SMALL_RECT{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
  if (!with_event) return;
  INPUT_RECORD record{};
  record.EventType = WINDOW_BUFFER_SIZE_EVENT;
  record.Event.WindowBufferSizeEvent.dwSize = size;
  Queue(record);
}

void FakeConsole::Queue(const INPUT_RECORD& record) {
  std::lock_guard<std::mutex> lock(input_lock_);
  input_.push_back(record);
  UpdateInputEvent();
}

void FakeConsole::QueueKey(WORD virtual_key, wchar_t character, DWORD state, bool down, WORD repeats) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = repeats;
  record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = state;
  Queue(record);
}

void FakeConsole::QueueFocus() {
  INPUT_RECORD record{};
  record.EventType = FOCUS_EVENT;
  record.Event.FocusEvent.bSetFocus = TRUE;
  Queue(record);
}

std::size_t FakeConsole::Unread() {
  std::lock_guard<std::mutex> lock(input_lock_);
  return input_.size();
}

void FakeConsole::UpdateInputEvent() {
  if (input_.empty()) {
    ResetEvent(input_event_);
  } else {
    SetEvent(input_event_);
  }
}

HANDLE FakeConsole::CreateBuffer() {
  if (fail_create) return INVALID_HANDLE_VALUE;
  ++created_;
  last_created_ = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x6000 + created_));
  Buffer buffer;
  // A new buffer is as large as the console's settings say, not the window.
  Fit(buffer, COORD{120, 300});
  buffer.window = SMALL_RECT{0, 0, 79, 24};
  buffer.window.Right = static_cast<SHORT>(User().window.Right - User().window.Left);
  buffer.window.Bottom = static_cast<SHORT>(User().window.Bottom - User().window.Top);
  buffers_[last_created_] = buffer;
  return last_created_;
}

void FakeConsole::CloseBuffer(HANDLE buffer) {
  if (Buffer* found = Find(buffer)) found->closed = true;
}

bool FakeConsole::Activate(HANDLE buffer) {
  if (fail_activate && buffer != kUser) return false;
  if (Find(buffer) == nullptr) return false;
  active_ = buffer;
  return true;
}

bool FakeConsole::GetMode(HANDLE handle, DWORD& mode) {
  if (handle == input_event_) {
    mode = input_mode_;
    return true;
  }
  Buffer* buffer = Find(handle);
  if (buffer == nullptr) return false;
  mode = buffer->mode;
  return true;
}

bool FakeConsole::SetMode(HANDLE handle, DWORD mode) {
  if (handle == input_event_) {
    if (fail_input_mode) return false;
    input_mode_ = mode;
    return true;
  }
  Buffer* buffer = Find(handle);
  if (buffer == nullptr) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 && sequences_ == Sequences::Refused) return false;
  buffer->mode = mode;
  return true;
}

bool FakeConsole::GetInfo(HANDLE handle, CONSOLE_SCREEN_BUFFER_INFO& info) {
  Buffer* buffer = Find(handle);
  if (buffer == nullptr) return false;
  info = {};
  info.dwSize = buffer->size;
  info.dwCursorPosition = buffer->cursor;
  info.wAttributes = 0x07;
  info.srWindow = buffer->window;
  info.dwMaximumWindowSize = buffer->size;
  return true;
}

bool FakeConsole::SetSize(HANDLE handle, COORD size) {
  Buffer* buffer = Find(handle);
  // Never smaller than the window, as on Windows.
  if (buffer == nullptr || size.X < buffer->window.Right + 1 || size.Y < buffer->window.Bottom + 1) return false;
  Fit(*buffer, size);
  return true;
}

bool FakeConsole::SetWindow(HANDLE handle, const SMALL_RECT& window) {
  Buffer* buffer = Find(handle);
  if (buffer == nullptr || window.Left < 0 || window.Top < 0 || window.Right >= buffer->size.X ||
      window.Bottom >= buffer->size.Y || window.Right < window.Left || window.Bottom < window.Top) {
    return false;
  }
  buffer->window = window;
  return true;
}

bool FakeConsole::GetCursor(HANDLE handle, CONSOLE_CURSOR_INFO& cursor) {
  Buffer* buffer = Find(handle);
  if (buffer == nullptr) return false;
  cursor = buffer->cursor_info;
  return true;
}

bool FakeConsole::SetCursor(HANDLE handle, const CONSOLE_CURSOR_INFO& cursor) {
  Buffer* buffer = Find(handle);
  if (buffer == nullptr) return false;
  buffer->cursor_info = cursor;
  return true;
}

bool FakeConsole::MoveCursor(HANDLE handle, COORD position) {
  Buffer* buffer = Find(handle);
  if (buffer == nullptr || position.X < 0 || position.Y < 0 || position.X >= buffer->size.X ||
      position.Y >= buffer->size.Y) {
    return false;
  }
  buffer->cursor = position;
  return true;
}

bool FakeConsole::WriteCells(HANDLE handle, const CHAR_INFO* cells, COORD size, SMALL_RECT& region) {
  Buffer* buffer = Find(handle);
  if (buffer == nullptr) return false;
  ++buffer->writes;
  region.Right = std::min<SHORT>(region.Right, static_cast<SHORT>(buffer->size.X - 1));
  region.Bottom = std::min<SHORT>(region.Bottom, static_cast<SHORT>(buffer->size.Y - 1));
  for (int row = region.Top; row <= region.Bottom; ++row) {
    for (int column = region.Left; column <= region.Right; ++column) {
      const CHAR_INFO& from = cells[(row - region.Top) * size.X + (column - region.Left)];
      Cell& cell = buffer->At(column, row);
      cell = Cell{};
      cell.glyph = from.Char.UnicodeChar;
      cell.attribute = from.Attributes;
    }
  }
  return true;
}

void FakeConsole::Sgr(Buffer&, const std::vector<int>& parameters) {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const int p = parameters[i];
    if (p == 0) {
      pen_ = Cell{};
    } else if (p == 1) {
      pen_.bold = true;
    } else if (p == 4) {
      pen_.underline = true;
    } else if (p == 7) {
      pen_.reverse = true;
    } else if ((p == 38 || p == 48) && i + 4 < parameters.size() && parameters[i + 1] == 2) {
      const std::int64_t rgb = (parameters[i + 2] << 16) | (parameters[i + 3] << 8) | parameters[i + 4];
      (p == 38 ? pen_.foreground_rgb : pen_.background_rgb) = rgb;
      i += 4;
    }
  }
}

void FakeConsole::Erase(Buffer& buffer, int from, int count) {
  Cell blank;
  blank.foreground_rgb = pen_.foreground_rgb;
  blank.background_rgb = pen_.background_rgb;
  const int end = std::min(from + count, buffer.size.X * buffer.size.Y);
  for (int i = from; i < end; ++i) buffer.cells[static_cast<std::size_t>(i)] = blank;
}

bool FakeConsole::WriteText(HANDLE handle, std::wstring_view text) {
  Buffer* buffer = Find(handle);
  if (buffer == nullptr) return false;
  ++buffer->writes;
  buffer->text += text;
  const bool obey = sequences_ == Sequences::Obeyed && (buffer->mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (obey && text[i] == L'\x1b' && i + 1 < text.size() && text[i + 1] == L'[') {
      std::size_t k = i + 2;
      std::vector<int> parameters{0};
      bool is_private = false;
      for (; k < text.size() && !(text[k] >= L'@' && text[k] <= L'~'); ++k) {
        if (text[k] == L'?') is_private = true;
        if (text[k] == L';') parameters.push_back(0);
        if (text[k] >= L'0' && text[k] <= L'9') parameters.back() = parameters.back() * 10 + (text[k] - L'0');
      }
      if (k < text.size() && !is_private) {
        if (text[k] == L'H') {
          const int row = std::max(parameters[0], 1), column = parameters.size() > 1 ? std::max(parameters[1], 1) : 1;
          buffer->cursor = COORD{static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)};
        } else if (text[k] == L'G') {
          buffer->cursor.X = static_cast<SHORT>(std::min(std::max(parameters[0], 1), int{buffer->size.X}) - 1);
        } else if (text[k] == L'm') {
          Sgr(*buffer, parameters);
        } else if (text[k] == L'J' || text[k] == L'K' || text[k] == L'X') {
          // Below the cursor, to the end of its row, or so many cells.
          const int at = buffer->cursor.Y * buffer->size.X + buffer->cursor.X;
          const int count = text[k] == L'J'   ? buffer->size.X * buffer->size.Y - at
                            : text[k] == L'K' ? buffer->size.X - buffer->cursor.X
                                              : std::min(std::max(parameters[0], 1), buffer->size.X - buffer->cursor.X);
          Erase(*buffer, at, count);
        }
      }
      i = k;
      continue;
    }
    Cell cell = obey ? pen_ : Cell{};
    cell.glyph = text[i];
    buffer->At(buffer->cursor.X, buffer->cursor.Y) = cell;
    if (buffer->cursor.X + 1 < buffer->size.X) {
      ++buffer->cursor.X;
    } else if ((buffer->mode & ENABLE_WRAP_AT_EOL_OUTPUT) != 0 && buffer->cursor.Y + 1 < buffer->size.Y) {
      buffer->cursor.X = 0;
      ++buffer->cursor.Y;
    }
  }
  return true;
}

DWORD FakeConsole::PendingInput() {
  std::lock_guard<std::mutex> lock(input_lock_);
  return static_cast<DWORD>(input_.size());
}

DWORD FakeConsole::ReadInput(INPUT_RECORD* records, DWORD count) {
  std::lock_guard<std::mutex> lock(input_lock_);
  DWORD read = 0;
  while (read < count && !input_.empty()) {
    records[read++] = input_.front();
    input_.pop_front();
  }
  UpdateInputEvent();
  return read;
}

}  // namespace testing_support
