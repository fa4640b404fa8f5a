#include "host/terminal/curses_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <ncursesw/curses.h>
#include <ncursesw/term.h>
// term.h names capabilities as macros; these clash with our own names.
#undef cursor_visible
#undef columns
#undef lines

#include "host/notices/screen_notices.h"
#include "host/posix/process.h"
#include "host/terminal/terminal_signals.h"
#include "host/terminal/terminfo_strings.h"
#include "pc/backend.h"

namespace host::terminal {

namespace {

// Older curses headers (macOS's) take the capability names as char *, not
// const char *: each call gets a copy of its own to hold.
template <typename Call>
auto WithName(std::string_view name, Call call) {
  std::string copy(name);
  return call(copy.data());
}

const char* StringCapability(std::string_view name) {
  return WithName(name, [](char* copy) -> const char* { return tigetstr(copy); });
}

#if !VCRAFT_CURSES_HAS_TIPARM
long AsParameter(int number) { return number; }
// tparm reads a string parameter back from its number.
long AsParameter(const char* text) { return reinterpret_cast<long>(text); }
#endif

// Fills in a capability's parameters: tiparm where the curses has it, else
// tparm, which takes nine numbers whatever the capability asks for.
template <typename... Parameters>
const char* Filled(std::string_view capability, Parameters... parameters) {
  return WithName(capability, [&](char* copy) -> const char* {
#if VCRAFT_CURSES_HAS_TIPARM
    return tiparm(copy, parameters...);
#else
    const long numbers[9] = {AsParameter(parameters)...};
    return tparm(copy, numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5], numbers[6], numbers[7],
                 numbers[8]);
#endif
  });
}

// Set when no descriptor is free, for the curses calls that do not say why
// they failed: a description that could not be read is not one that is missing.
std::optional<std::string> NoDescriptorFree(int fd) {
  const int probe = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (probe >= 0) {
    ::close(probe);
    return std::nullopt;
  }
  const int error = errno;
  if (error != EMFILE && error != ENFILE) return std::nullopt;
  return posix::OpenFailure(error);
}

std::string CannotSetUp(int fd, const std::string& term) {
  if (const auto why = NoDescriptorFree(fd)) return "the description of " + term + " could not be read (" + *why + ")";
  return term + " is not a terminal type known to this system";
}

// Why the program cannot be shown on this terminal, or nothing: it must be
// able to place the cursor and clear the screen (TERM=dumb cannot).
std::optional<std::string> CannotDraw(int fd, const std::string& name) {
  if (name.empty()) return "TERM is not set, so the type of the terminal is not known";
  const std::string term = "TERM=" + name;
  int error = 0;
  if (setupterm(nullptr, fd, &error) != OK) {
    // 1: a printing terminal, which curses refuses.
    if (error == 1) return term + " is a printing terminal, which cannot show the screen";
    return CannotSetUp(fd, term);
  }
  const auto has = [](const char* capability) {
    const char* value = StringCapability(capability);
    return value != nullptr && value != reinterpret_cast<const char*>(-1) && *value != '\0';
  };
  std::optional<std::string> why;
  if (!has("cup")) {
    why = term + " cannot place the cursor, which the screen needs";
  } else if (!has("clear")) {
    why = term + " cannot clear the screen, which the screen needs";
  }
  del_curterm(cur_term);
  cur_term = nullptr;
  return why;
}

// curses keeps its screens at the terminal's size; the program draws 80 x 25
// at most, so that is all curses is told of, at any size.
void CappedSize(int fd, int& rows, int& columns) {
  winsize size{};
  rows = pc::kScreenRows;
  columns = pc::kScreenColumns;
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = std::min<int>(size.ws_row, pc::kScreenRows);
    columns = std::min<int>(size.ws_col, pc::kScreenColumns);
  }
}

}  // namespace

std::optional<std::string> CursesTerminal::Unusable() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    return std::string(notices::kNotATerminal);
  }
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 &&
      (size.ws_col < pc::kScreenColumns || size.ws_row < pc::kScreenRows)) {
    return notices::ScreenTooSmall(size.ws_col, size.ws_row);
  }
  return std::nullopt;
}

CursesTerminal::CursesTerminal(const TerminalEnvironment& environment, posix::EndRequests& ends, std::FILE* in,
                               std::FILE* out, cells::TerminalOutput& output)
    : term_(environment.term),
      ends_(ends),
      in_(in),
      out_(out),
      output_(output),
      in_fd_(::fileno(in)),
      out_fd_(::fileno(out)) {
  if (signals::Live()) throw std::logic_error("one terminal at a time");
  // Only the character set matters here; the other categories cost start-up time.
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (const auto why = CannotDraw(out_fd_, term_)) throw std::runtime_error(*why);
}

void CursesTerminal::Open() {
  // Before curses starts: it puts in handlers of its own (which end with
  // status 1) only where it finds none.
  signals::Install(in_fd_, out_fd_, ends_);
  int rows = 0, columns = 0;
  CappedSize(out_fd_, rows, columns);
  ::setenv("LINES", std::to_string(rows).c_str(), 1);
  ::setenv("COLUMNS", std::to_string(columns).c_str(), 1);
  if (newterm(nullptr, out_, in_) == nullptr) throw std::runtime_error(CannotSetUp(out_fd_, "TERM=" + term_));
  curses_ = true;
  // What endwin writes, for the fatal path, after the program's hand-back.
  for (const char* restore : {"cnorm", "rmcup"}) signals::AppendRestore(Control(*this, restore));
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  curs_set(0);
  if (has_colors()) {
    // Curses draws only the notice of a terminal too small; the frames are
    // written by the program's own writer, in the same colour numbers.
    start_color();
    // Colours without a count: ANSI's eight.
    colours_ = std::max(COLORS, 1);
  }
}

void CursesTerminal::HoldSignals(bool every) {
  sigset_t held;
  if (every) {
    sigfillset(&held);
  } else {
    held = signals::Taken();
  }
  ::sigprocmask(SIG_BLOCK, &held, &before_hold_);
}

void CursesTerminal::ReleaseSignals() { ::sigprocmask(SIG_SETMASK, &before_hold_, nullptr); }

void CursesTerminal::ProtectModes(std::string_view hand_back, std::string_view after, std::string_view off,
                                  std::string_view on) {
  signals::SetHandBack(hand_back, after);
  signals::WrapStop(off, on);
}

void CursesTerminal::RemoveHandlers() { signals::RemoveHandlers(); }

void CursesTerminal::Close() {
  if (curses_) {
    curs_set(1);
    endwin();
  }
  signals::RestoreAndClose();
}

std::string_view CursesTerminal::String(const char* name) {
  const char* value = StringCapability(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

bool CursesTerminal::Flag(const char* name) {
  return WithName(name, [](char* copy) { return tigetflag(copy); }) > 0;
}

int CursesTerminal::Number(const char* name) {
  return WithName(name, [](char* copy) { return tigetnum(copy); });
}

std::optional<std::string> CursesTerminal::Format(std::string_view capability, int first, int second) {
  // The result lasts until the next call.
  const char* text = Filled(capability, first, second);
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

std::optional<std::string> CursesTerminal::Format(std::string_view capability, const char* text) {
  const char* filled = Filled(capability, text);
  if (filled == nullptr) return std::nullopt;
  return std::string(filled);
}

AlternateGlyph CursesTerminal::Alternate(char vt100) {
  const chtype glyph = NCURSES_ACS(vt100);
  return {static_cast<char>(glyph & A_CHARTEXT), (glyph & A_ALTCHARSET) != 0};
}

int CursesTerminal::Rows() { return LINES; }

int CursesTerminal::Columns() { return COLS; }

void CursesTerminal::TakeSize() {
  int rows = 0, columns = 0;
  CappedSize(out_fd_, rows, columns);
  resize_term(rows, columns);
  clearok(curscr, TRUE);
}

void CursesTerminal::DrawNotice(const std::vector<std::string>& lines) {
  clearok(curscr, TRUE);
  erase();
  for (std::size_t row = 0; row < lines.size(); ++row) mvaddstr(static_cast<int>(row), 0, lines[row].c_str());
  output_.Overdrawn();
}

void CursesTerminal::ShowCursor(bool visible) {
  curs_set(visible ? 1 : 0);
  // Curses may reset the colours as it shows or hides the cursor.
  output_.PenChanged();
}

void CursesTerminal::Refresh() { refresh(); }

}  // namespace host::terminal
