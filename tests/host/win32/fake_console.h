#pragma once
// A console in memory for the backend's tests: screen buffers with their
// cells, modes, window and cursor, an input queue, and the things Wine does
// not do as Windows does (resize events, the active buffer's switch back).

#include <windows.h>

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/win32/console_api.h"

namespace testing_support {

class FakeConsole : public host::win32::ConsoleApi {
 public:
  // How the console takes virtual-terminal output.
  enum class Sequences {
    Refused,  // the mode cannot be set (before Windows 10)
    AsText,   // the mode is taken, the sequences are written as text (Wine)
    Obeyed,   // Windows 10 and later
  };

  struct Cell {
    wchar_t glyph = L' ';
    WORD attribute = 0x07;
    // As the sequences left it; -1 where no colour was sent.
    std::int64_t foreground_rgb = -1, background_rgb = -1;
    bool bold = false, underline = false, reverse = false;
    friend bool operator==(const Cell&, const Cell&) = default;
  };

  struct Buffer {
    DWORD mode = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
    COORD size{80, 25};
    SMALL_RECT window{0, 0, 79, 24};
    COORD cursor{0, 0};
    CONSOLE_CURSOR_INFO cursor_info{25, TRUE};
    std::vector<Cell> cells;
    bool closed = false;
    int writes = 0;  // calls that wrote cells or text
    std::wstring text;  // all the text written, sequences and all
    Cell& At(int column, int row) { return cells[static_cast<std::size_t>(row * size.X + column)]; }
  };

  explicit FakeConsole(int columns = 80, int rows = 25, Sequences sequences = Sequences::Obeyed);
  ~FakeConsole() override;

  // The console as the tests see it.
  Buffer& User() { return buffers_.at(kUser); }
  Buffer& Own();  // the last buffer created
  HANDLE Active() const { return active_; }
  DWORD InputMode() const { return input_mode_; }
  void SetInputMode(DWORD mode) { input_mode_ = mode; }
  int BuffersCreated() const { return created_; }
  std::string Row(int row);  // of our own buffer, UTF-8
  // The window changes size; Windows tells of it with an event, Wine does not.
  void Resize(int columns, int rows, bool with_event = true);
  // Resizing rewraps the buffer's text to the new width, as Windows 10's
  // console does: a row filled to its last column runs on into the next.
  bool rewraps = false;
  void Queue(const INPUT_RECORD& record);
  void QueueKey(WORD virtual_key, wchar_t character, DWORD state = 0, bool down = true, WORD repeats = 1);
  void QueueFocus();
  std::size_t Unread();

  // Steps made to fail, for every way out of the start.
  bool fail_activate = false, fail_input_mode = false, fail_create = false;
  UINT output_code_page = 437;

  HANDLE Input() override { return input_event_; }
  HANDLE UserBuffer() override { return kUser; }
  HANDLE CreateBuffer() override;
  void CloseBuffer(HANDLE buffer) override;
  bool Activate(HANDLE buffer) override;
  bool GetMode(HANDLE handle, DWORD& mode) override;
  bool SetMode(HANDLE handle, DWORD mode) override;
  bool GetInfo(HANDLE buffer, CONSOLE_SCREEN_BUFFER_INFO& info) override;
  bool SetSize(HANDLE buffer, COORD size) override;
  bool SetWindow(HANDLE buffer, const SMALL_RECT& window) override;
  bool GetCursor(HANDLE buffer, CONSOLE_CURSOR_INFO& cursor) override;
  bool SetCursor(HANDLE buffer, const CONSOLE_CURSOR_INFO& cursor) override;
  bool MoveCursor(HANDLE buffer, COORD position) override;
  UINT OutputCodePage() override { return output_code_page; }
  bool WriteCells(HANDLE buffer, const CHAR_INFO* cells, COORD size, SMALL_RECT& region) override;
  bool WriteText(HANDLE buffer, std::wstring_view text) override;
  DWORD PendingInput() override;
  DWORD ReadInput(INPUT_RECORD* records, DWORD count) override;

  static inline HANDLE const kUser = reinterpret_cast<HANDLE>(0x5000);

 private:
  Buffer* Find(HANDLE handle);
  static void Fit(Buffer& buffer, COORD size);
  static void Rewrap(Buffer& buffer, COORD size);
  void Sgr(Buffer& buffer, const std::vector<int>& parameters);
  // Erased cells take the pen's colours, as Windows erases.
  void Erase(Buffer& buffer, int from, int count);
  void UpdateInputEvent();

  std::map<HANDLE, Buffer> buffers_;
  HANDLE active_ = kUser;
  HANDLE last_created_ = nullptr;
  int created_ = 0;
  Sequences sequences_;
  DWORD input_mode_ = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_INSERT_MODE |
                      ENABLE_QUICK_EDIT_MODE | ENABLE_EXTENDED_FLAGS | ENABLE_MOUSE_INPUT;
  HANDLE input_event_;
  std::mutex input_lock_;
  std::deque<INPUT_RECORD> input_;
  Cell pen_;  // the rendition the sequences have selected
};

}  // namespace testing_support
