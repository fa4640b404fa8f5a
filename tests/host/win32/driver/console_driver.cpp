// The tests' own console driver: runs a console program in this driver's
// console, types into it with input records and reads the console's cells,
// cursor and input mode directly, however the console is drawn on a
// terminal. Its own output goes to a report file, since its standard handles
// are the console under test.
//
//   console_driver SCRIPT REPORT PROGRAM [ARGUMENT...]
//
// SCRIPT holds one step a line (UTF-8); blank lines and lines starting with
// # are skipped:
//   type TEXT            each character of TEXT as a key press and release
//   key NAME [MODS]      F1-F12, Enter, Esc, Backspace, Tab, Left, Space or a
//                        letter; MODS: shift, ctrl, alt, joined by +
//   click ROW COLUMN     a left-button press and release at the cell (1-based)
//   ctrl-c               a CTRL_C_EVENT to the console's processes
//   set-mode HEX         the console's input mode, before the program starts
//   start                starts PROGRAM (the first step that needs it does too)
//   wait-row ROW TEXT    until row ROW holds TEXT
//   wait-gone ROW TEXT   until row ROW no longer holds TEXT
//   wait-attr ROW COLUMN HEX   until that cell has the attribute
//   wait-stable MS       until nothing on the screen changed for MS ms
//   hold                 keeps the active screen buffer open, so that what
//                        the program last drew there can be read after it
//                        closed it
//   dump NAME            the active screen buffer (or the held one, once
//                        held), the cursor and the input mode
//   dump-active NAME     the active screen buffer, even when one is held
//   wait-exit            until the program ends; its exit code
//   sleep MS
// Every wait gives up after 20 s: the report says so, with the screen, and
// the program is ended.
//
// The report: "mode at start HEX" (the input mode the program found), then
// for each dump "== NAME", 25 rows of glyphs between bars, 25 rows of
// attribute runs ("1F*80", in hex), "cursor ROW,COLUMN shown|hidden" and
// "input mode HEX" (the screen as the golden screens have it, then the
// mode); "exit CODE" for wait-exit; "timeout STEP" where a wait gave up and
// "error STEP" for a step that failed, and "done" or "stopped" at the end.

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr auto kLongestWait = std::chrono::seconds(20);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
  return out;
}

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// One look at a screen buffer: its visible window's cells and the cursor.
struct Screen {
  std::vector<CHAR_INFO> cells;
  int cursor_row = 0, cursor_column = 0;
  bool cursor_visible = false;
  bool read = false;

  std::wstring Row(int row) const {
    std::wstring text;
    for (int column = 0; column < kColumns; ++column) {
      text += cells[static_cast<std::size_t>((row - 1) * kColumns + column)].Char.UnicodeChar;
    }
    return text;
  }
  WORD Attribute(int row, int column) const {
    return cells[static_cast<std::size_t>((row - 1) * kColumns + column - 1)].Attributes;
  }
  bool operator==(const Screen& other) const {
    if (read != other.read || cursor_row != other.cursor_row || cursor_column != other.cursor_column ||
        cursor_visible != other.cursor_visible || cells.size() != other.cells.size()) {
      return false;
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (cells[i].Char.UnicodeChar != other.cells[i].Char.UnicodeChar ||
          cells[i].Attributes != other.cells[i].Attributes) {
        return false;
      }
    }
    return true;
  }
};

Screen Read(HANDLE buffer) {
  Screen screen;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  CONSOLE_CURSOR_INFO cursor{};
  if (!GetConsoleScreenBufferInfo(buffer, &info) || !GetConsoleCursorInfo(buffer, &cursor)) return screen;
  screen.cells.resize(kRows * kColumns);
  SMALL_RECT region{info.srWindow.Left, info.srWindow.Top, static_cast<SHORT>(info.srWindow.Left + kColumns - 1),
                    static_cast<SHORT>(info.srWindow.Top + kRows - 1)};
  if (!ReadConsoleOutputW(buffer, screen.cells.data(), COORD{kColumns, kRows}, COORD{0, 0}, &region)) return screen;
  screen.cursor_row = info.dwCursorPosition.Y - info.srWindow.Top + 1;
  screen.cursor_column = info.dwCursorPosition.X - info.srWindow.Left + 1;
  screen.cursor_visible = cursor.bVisible != FALSE;
  screen.read = true;
  return screen;
}

// The screen buffer the console shows now.
HANDLE OpenActive() {
  return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

Screen ReadActive() {
  const HANDLE buffer = OpenActive();
  if (buffer == INVALID_HANDLE_VALUE) return {};
  Screen screen = Read(buffer);
  CloseHandle(buffer);
  return screen;
}

std::string DumpText(const Screen& screen, DWORD input_mode) {
  if (!screen.read) return "error the screen buffer cannot be read\n";
  std::string out;
  for (int row = 1; row <= kRows; ++row) {
    out += '|';
    out += Utf8(screen.Row(row));
    out += "|\n";
  }
  char piece[32];
  for (int row = 1; row <= kRows; ++row) {
    std::snprintf(piece, sizeof piece, "%02d:", row);
    out += piece;
    for (int column = 1; column <= kColumns;) {
      const WORD attribute = screen.Attribute(row, column);
      int run = 0;
      for (; column <= kColumns && screen.Attribute(row, column) == attribute; ++column) ++run;
      std::snprintf(piece, sizeof piece, " %02X*%d", attribute, run);
      out += piece;
    }
    out += '\n';
  }
  std::snprintf(piece, sizeof piece, "cursor %d,%d ", screen.cursor_row, screen.cursor_column);
  out += piece;
  out += screen.cursor_visible ? "shown\n" : "hidden\n";
  out += "input mode " + Hex(input_mode, 4) + "\n";
  return out;
}

struct Key {
  WORD virtual_key = 0;
  wchar_t character = 0;
  DWORD state = 0;
};

bool KeyOfName(const std::string& name, Key& key) {
  struct Named {
    const char* name;
    WORD virtual_key;
    wchar_t character;
  };
  static const Named names[] = {
      {"Enter", VK_RETURN, L'\r'}, {"Esc", VK_ESCAPE, 0x1B}, {"Backspace", VK_BACK, 0x08},
      {"Tab", VK_TAB, L'\t'},      {"Left", VK_LEFT, 0},      {"Space", VK_SPACE, L' '},
  };
  for (const Named& n : names) {
    if (name == n.name) {
      key.virtual_key = n.virtual_key;
      key.character = n.character;
      return true;
    }
  }
  if (name.size() >= 2 && name[0] == 'F') {
    const int number = std::atoi(name.c_str() + 1);
    if (number < 1 || number > 12) return false;
    key.virtual_key = static_cast<WORD>(VK_F1 + number - 1);
    return true;
  }
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
    key.virtual_key = static_cast<WORD>(name[0]);
    key.character = static_cast<wchar_t>(name[0] - 'A' + 'a');
    return true;
  }
  return false;
}

// The key a US keyboard types a character with.
Key KeyOfCharacter(wchar_t c) {
  Key key;
  key.character = c;
  if (c >= L'a' && c <= L'z') {
    key.virtual_key = static_cast<WORD>(c - L'a' + 'A');
  } else if (c >= L'A' && c <= L'Z') {
    key.virtual_key = static_cast<WORD>(c);
    key.state = SHIFT_PRESSED;
  } else if (c >= L'0' && c <= L'9') {
    key.virtual_key = static_cast<WORD>(c);
  } else if (c == L' ') {
    key.virtual_key = VK_SPACE;
  } else if (c == L',') {
    key.virtual_key = VK_OEM_COMMA;
  } else if (c == L'.') {
    key.virtual_key = VK_OEM_PERIOD;
  } else if (c == L'-') {
    key.virtual_key = VK_OEM_MINUS;
  } else {
    key.virtual_key = 0;  // typed some other way: the character alone
  }
  return key;
}

INPUT_RECORD KeyRecord(WORD virtual_key, wchar_t character, DWORD state, bool down) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  record.Event.KeyEvent.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC));
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

// A key as the console delivers a typed one: the modifiers pressed first
// and released last, each with its own events.
std::vector<INPUT_RECORD> KeyRecords(const Key& key) {
  struct Modifier {
    DWORD flag;
    WORD virtual_key;
  };
  const Modifier modifiers[] = {{SHIFT_PRESSED, VK_SHIFT}, {LEFT_CTRL_PRESSED, VK_CONTROL}, {LEFT_ALT_PRESSED, VK_MENU}};
  std::vector<INPUT_RECORD> records;
  DWORD state = 0;
  for (const Modifier& m : modifiers) {
    if ((key.state & m.flag) == 0) continue;
    state |= m.flag;
    records.push_back(KeyRecord(m.virtual_key, 0, state, true));
  }
  records.push_back(KeyRecord(key.virtual_key, key.character, state, true));
  records.push_back(KeyRecord(key.virtual_key, key.character, state, false));
  for (int i = 2; i >= 0; --i) {
    if ((key.state & modifiers[i].flag) == 0) continue;
    state &= ~modifiers[i].flag;
    records.push_back(KeyRecord(modifiers[i].virtual_key, 0, state, false));
  }
  return records;
}

INPUT_RECORD MouseRecord(int row, int column, DWORD buttons) {
  INPUT_RECORD record{};
  record.EventType = MOUSE_EVENT;
  record.Event.MouseEvent.dwMousePosition = COORD{static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)};
  record.Event.MouseEvent.dwButtonState = buttons;
  record.Event.MouseEvent.dwControlKeyState = 0;
  record.Event.MouseEvent.dwEventFlags = 0;
  return record;
}

// CreateProcessW's command line: each argument quoted as the C run-time reads it.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

// Ctrl-C reaches this driver too: it stays to report.
BOOL WINAPI KeepRunning(DWORD) { return TRUE; }

class Driver {
 public:
  Driver(std::ofstream& report, std::vector<std::wstring> command) : report_(report), command_(std::move(command)) {
    input_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
    output_ = OpenActive();
  }
  ~Driver() {
    if (process_ != nullptr) {
      if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 1);
      CloseHandle(process_);
    }
    if (held_ != nullptr) CloseHandle(held_);
  }

  bool Usable() {
    DWORD mode = 0;
    if (input_ == INVALID_HANDLE_VALUE || output_ == INVALID_HANDLE_VALUE || !GetConsoleMode(input_, &mode)) {
      report_ << "error this driver has no console\n";
      return false;
    }
    return true;
  }

  // False when the script cannot go on.
  bool Step(const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (verb == "set-mode") return SetConsoleMode(input_, std::stoul(rest, nullptr, 16)) ? true : Fail(line);
    if (verb == "start") return Start();
    if (!Start()) return false;
    if (verb == "type") {
      std::vector<INPUT_RECORD> records;
      for (wchar_t c : Wide(rest)) {
        const auto key = KeyRecords(KeyOfCharacter(c));
        records.insert(records.end(), key.begin(), key.end());
      }
      return Send(records, line);
    }
    if (verb == "key") {
      std::istringstream parts(rest);
      std::string name, modifiers;
      parts >> name >> modifiers;
      Key key;
      if (!KeyOfName(name, key)) return Fail(line);
      if (modifiers.find("shift") != std::string::npos) key.state |= SHIFT_PRESSED;
      if (modifiers.find("ctrl") != std::string::npos) {
        key.state |= LEFT_CTRL_PRESSED;
        // Ctrl with a letter types its control character.
        if (key.virtual_key >= 'A' && key.virtual_key <= 'Z') {
          key.character = static_cast<wchar_t>(key.virtual_key - 'A' + 1);
        }
      }
      if (modifiers.find("alt") != std::string::npos) key.state |= LEFT_ALT_PRESSED;
      if (key.state & SHIFT_PRESSED && key.character >= L'a' && key.character <= L'z') {
        key.character = static_cast<wchar_t>(key.character - L'a' + L'A');
      }
      return Send(KeyRecords(key), line);
    }
    if (verb == "click") {
      int row = 0, column = 0;
      std::istringstream(rest) >> row >> column;
      return Send({MouseRecord(row, column, FROM_LEFT_1ST_BUTTON_PRESSED), MouseRecord(row, column, 0)}, line);
    }
    if (verb == "ctrl-c") return GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) ? true : Fail(line);
    if (verb == "wait-row" || verb == "wait-gone") {
      std::istringstream parts(rest);
      int row = 0;
      parts >> row;
      std::string text;
      std::getline(parts >> std::ws, text);
      const std::wstring wanted = Wide(text);
      const bool present = verb == "wait-row";
      return WaitUntil(line, [&](const Screen& s) {
        return s.read && row >= 1 && row <= kRows && (s.Row(row).find(wanted) != std::wstring::npos) == present;
      });
    }
    if (verb == "wait-attr") {
      int row = 0, column = 0;
      std::string hex;
      std::istringstream(rest) >> row >> column >> hex;
      const auto attribute = static_cast<WORD>(std::stoul(hex, nullptr, 16));
      return WaitUntil(line, [&](const Screen& s) { return s.read && s.Attribute(row, column) == attribute; });
    }
    if (verb == "wait-stable") {
      const auto quiet = std::chrono::milliseconds(std::stoi(rest));
      Screen last = Look();
      auto since = std::chrono::steady_clock::now();
      return WaitUntil(line, [&](const Screen& s) {
        const auto now = std::chrono::steady_clock::now();
        if (!(s == last)) {
          last = s;
          since = now;
        }
        return now - since >= quiet;
      });
    }
    if (verb == "hold") {
      if (held_ != nullptr) CloseHandle(held_);
      held_ = OpenActive();
      return held_ != INVALID_HANDLE_VALUE ? true : Fail(line);
    }
    if (verb == "dump" || verb == "dump-active") {
      report_ << "== " << rest << "\n" << DumpText(verb == "dump" ? Look() : ReadActive(), InputMode());
      return true;
    }
    if (verb == "wait-exit") {
      if (WaitForSingleObject(process_, 30000) != WAIT_OBJECT_0) {
        report_ << "timeout " << line << "\n";
        return false;
      }
      DWORD code = 0;
      GetExitCodeProcess(process_, &code);
      report_ << "exit " << code << "\n";
      return true;
    }
    if (verb == "sleep") {
      Sleep(static_cast<DWORD>(std::stoul(rest)));
      return true;
    }
    return Fail(line);
  }

 private:
  bool Fail(const std::string& line) {
    report_ << "error " << line << " (" << GetLastError() << ")\n";
    return false;
  }

  bool Start() {
    if (process_ != nullptr) return true;
    std::wstring command_line;
    for (const std::wstring& argument : command_) {
      if (!command_line.empty()) command_line += L' ';
      command_line += Quoted(argument);
    }
    // The console's own handles, whatever the driver's standard ones are.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherited, OPEN_EXISTING, 0, nullptr);
    const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherited, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION started{};
    const BOOL ok = CreateProcessW(command_[0].c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &startup, &started);
    CloseHandle(in);
    CloseHandle(out);
    if (!ok) {
      report_ << "error cannot start the program (" << GetLastError() << ")\n";
      return false;
    }
    CloseHandle(started.hThread);
    process_ = started.hProcess;
    report_ << "mode at start " << Hex(InputMode(), 4) << "\n";
    return true;
  }

  bool Send(const std::vector<INPUT_RECORD>& records, const std::string& line) {
    for (std::size_t done = 0; done < records.size();) {
      DWORD written = 0;
      if (!WriteConsoleInputW(input_, records.data() + done, static_cast<DWORD>(records.size() - done), &written) ||
          written == 0) {
        return Fail(line);
      }
      done += written;
    }
    return true;
  }

  DWORD InputMode() {
    DWORD mode = 0;
    GetConsoleMode(input_, &mode);
    return mode;
  }

  Screen Look() { return held_ != nullptr ? Read(held_) : ReadActive(); }

  template <typename Done>
  bool WaitUntil(const std::string& line, Done done) {
    const auto until = std::chrono::steady_clock::now() + kLongestWait;
    for (;;) {
      const Screen screen = Look();
      if (done(screen)) return true;
      if (std::chrono::steady_clock::now() >= until) {
        report_ << "timeout " << line << "\n== at the timeout\n" << DumpText(screen, InputMode());
        return false;
      }
      std::this_thread::sleep_for(kPollInterval);
    }
  }

  std::ofstream& report_;
  std::vector<std::wstring> command_;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = INVALID_HANDLE_VALUE;
  HANDLE process_ = nullptr;
  HANDLE held_ = nullptr;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fputs("usage: console_driver SCRIPT REPORT PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  std::ifstream script(std::filesystem::path(argv[1]), std::ios::binary);
  std::ofstream report(std::filesystem::path(argv[2]), std::ios::binary);
  if (!script || !report) return 2;
  SetConsoleCtrlHandler(KeepRunning, TRUE);
  int status = 0;
  {
    Driver driver(report, std::vector<std::wstring>(argv + 3, argv + argc));
    if (!driver.Usable()) return 3;
    for (std::string line; std::getline(script, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      if (!driver.Step(line)) {
        status = 1;
        break;
      }
      report.flush();
    }
  }
  report << (status == 0 ? "done\n" : "stopped\n");
  return status;
}
