#include "host/terminal/terminal_backend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string_view>

#include <ncursesw/curses.h>
#include <ncursesw/term.h>
// term.h names capabilities as macros; these clash with our own names.
#undef cursor_visible
#undef columns
#undef lines

#include "host/posix/process.h"
#include "host/cells/cell_style.h"
#include "host/cells/cp437.h"
#include "host/cells/palette.h"
#include "host/terminal/terminal_signals.h"
#include "pc/screen_notices.h"
#include "text/utf8.h"

namespace host::terminal {

// The PC's look, which every host shares.
using cells::CellStyle;
using cells::Colour;
using cells::ColorCellStyle;
using cells::Cp437Ascii;
using cells::Cp437Glyph;
using cells::DirectColourSgr;
using cells::MonoCellStyle;
using cells::PcIndex256;
using cells::PcRgb;
using cells::TerminalCell;
using cells::TerminalStrings;

namespace {

// How long the terminal must be quiet after a lone ESC before it is the Esc
// key, unless ESCDELAY (milliseconds, as curses reads it) says otherwise.
constexpr pc::Nanos kEscapeWait = 25'000'000;

pc::Nanos EscapeWait() {
  const char* text = std::getenv("ESCDELAY");
  if (text == nullptr || *text == '\0') return kEscapeWait;
  char* end = nullptr;
  const long ms = std::strtol(text, &end, 10);
  if (*end != '\0' || ms < 0 || ms > 60'000) return kEscapeWait;
  return static_cast<pc::Nanos>(ms) * 1'000'000;
}
// How long a frame waits for the answer to the request sent after the last
// one. A terminal that has not answered by then is taken to be one that never
// answers, and is sent every frame, until an answer comes after all.
constexpr pc::Nanos kAnswerWait = pc::Nanos{signals::kAnswerWaitMs} * 1'000'000;
// The answer to primary device attributes is CSI ? ... c, which no key sends,
// unlike the cursor position report, whose CSI 1 ; 5 R is also Ctrl-F3.
using signals::kAskForAnswer;

// How often a busy program looks for keys, on the coarse clock (which moves in
// steps of a few milliseconds).
constexpr pc::Nanos kPollInterval = 1'000'000;

// A capability's string, or nothing where the terminal has none.
std::string_view Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

// A control string as it is written to the terminal: without the padding
// delays ($<5>, $<2*/>) that terminfo gives the terminals of old, which
// tputs would have turned into a wait and which would otherwise be printed.
std::string WithoutPadding(std::string_view control) {
  std::string out;
  for (std::size_t i = 0; i < control.size(); ++i) {
    if (control.compare(i, 2, "$<") == 0) {
      std::size_t end = i + 2;
      while (end < control.size() && (std::isdigit(static_cast<unsigned char>(control[end])) != 0 ||
                                      control[end] == '.' || control[end] == '*' || control[end] == '/')) {
        ++end;
      }
      if (end < control.size() && control[end] == '>' && end > i + 2) {
        i = end;
        continue;
      }
    }
    out += control[i];
  }
  return out;
}

// A capability's string as it is written, or nothing.
std::string Control(const char* name) { return WithoutPadding(Capability(name)); }

chtype AlternateChar(std::uint8_t code) {
  switch (code) {
    case 0xC4: case 0xCD: return ACS_HLINE;
    case 0xB3: case 0xBA: return ACS_VLINE;
    case 0xDA: case 0xC9: case 0xD6: case 0xD5: return ACS_ULCORNER;
    case 0xBF: case 0xBB: case 0xB7: case 0xB8: return ACS_URCORNER;
    case 0xC0: case 0xC8: case 0xD3: case 0xD4: return ACS_LLCORNER;
    case 0xD9: case 0xBC: case 0xBD: case 0xBE: return ACS_LRCORNER;
    case 0xC3: case 0xCC: case 0xC7: case 0xC6: return ACS_LTEE;
    case 0xB4: case 0xB9: case 0xB6: case 0xB5: return ACS_RTEE;
    case 0xC2: case 0xCB: case 0xD2: case 0xD1: return ACS_TTEE;
    case 0xC1: case 0xCA: case 0xD0: case 0xCF: return ACS_BTEE;
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return ACS_PLUS;
    // The three shades are the checkerboard; many terminals draw ACS_BOARD
    // and ACS_BLOCK as '#', which would make the light end look darkest.
    case 0xB0: case 0xB1: case 0xB2: return ACS_CKBOARD;
    default: return static_cast<chtype>(static_cast<unsigned char>(Cp437Ascii(code)));
  }
}

}  // namespace

std::optional<std::string> TerminalBackend::Unusable() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    return std::string(pc::kNotATerminal);
  }
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 &&
      (size.ws_col < pc::kScreenColumns || size.ws_row < pc::kScreenRows)) {
    return pc::ScreenTooSmall(size.ws_col, size.ws_row);
  }
  return std::nullopt;
}

namespace {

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
std::optional<std::string> CannotDraw(int fd) {
  const char* name = std::getenv("TERM");
  if (name == nullptr || *name == '\0') return "TERM is not set, so the type of the terminal is not known";
  const std::string term = std::string("TERM=") + name;
  int error = 0;
  if (setupterm(nullptr, fd, &error) != OK) {
    // 1: a printing terminal, which curses refuses.
    if (error == 1) return term + " is a printing terminal, which cannot show the screen";
    return CannotSetUp(fd, term);
  }
  const auto has = [](const char* capability) {
    const char* value = tigetstr(capability);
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

bool TerminfoDirect() { return tigetflag("RGB") > 0 && COLORS >= 0x1000000; }

// How the terminal is asked for ANSI colour n: n itself (its own palette, or
// fewer than 256 colours), the nearest of the 256-colour cube, or the PC's RGB
// value where terminfo says the colours are direct. The terminal's palette
// is never redefined.
std::function<Colour(int)> ColourNumbers(bool terminal_palette) {
  if (terminal_palette || COLORS < 256) return [](int ansi) { return Colour::Indexed(ansi); };
  if (TerminfoDirect()) {
    // Direct colour numbers below 8 select the terminal's own ANSI colours
    // (1 is red): black is sent as 0x000008, a blue too dark to tell from it.
    return [](int ansi) { return Colour::Rgb(std::max<std::uint32_t>(PcRgb(ansi), 8)); };
  }
  return [](int ansi) { return Colour::Indexed(PcIndex256(ansi)); };
}

bool TermStartsWith(std::initializer_list<const char*> prefixes) {
  const char* term = std::getenv("TERM");
  if (term == nullptr) return false;
  for (const char* prefix : prefixes) {
    if (std::strncmp(term, prefix, std::strlen(prefix)) == 0) return true;
  }
  return false;
}

// Terminals of these types report the mouse and take OSC 12 and 112 for the
// cursor colour, whatever their terminfo entry says (kitty's and foot's come
// with the terminal and may be missing here).
bool XtermLike() { return TermStartsWith({"xterm", "kitty", "foot", "wezterm"}); }

// A terminal with 256 colours in terminfo whose COLORTERM says it shows
// direct colour, as GNOME Terminal, kitty, WezTerm, Alacritty, Windows
// Terminal and iTerm2 say: the PC's RGB goes out as SGR 38;2, which terminfo
// cannot describe. tmux and screen pass direct colour on only where they are
// told to, and then terminfo says so.
bool AnnouncedDirectColour(bool terminal_palette) {
  if (terminal_palette || COLORS < 256 || TerminfoDirect()) return false;
  const char* announced = std::getenv("COLORTERM");
  if (announced == nullptr || (std::strcmp(announced, "truecolor") != 0 && std::strcmp(announced, "24bit") != 0)) {
    return false;
  }
  if (!TermStartsWith({"screen", "tmux"})) return true;
  return tigetflag("RGB") > 0 || tigetnum("RGB") > 0 || !Capability("RGB").empty();
}

bool IsRxvt() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strncmp(term, "rxvt", 4) == 0;
}

}  // namespace

TerminalBackend::TerminalBackend(posix::EndRequests& ends, TerminalOptions options, std::FILE* in, std::FILE* out)
    : ends_(ends),
      in_(in),
      out_(out),
      in_fd_(::fileno(in)),
      out_fd_(::fileno(out)),
      escape_wait_(EscapeWait()),
      decoder_(IsRxvt()) {
  if (signals::Live()) throw std::logic_error("one terminal at a time");
  // Only the character set matters here; the other categories cost start-up time.
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (const auto why = CannotDraw(out_fd_)) throw std::runtime_error(*why);
  // Curses changes the terminal in several steps. Until the handlers stand
  // and the way back is known, the signals they take wait, so that none finds
  // the terminal half set up; once unblocked, they act as at any other time.
  const sigset_t blocked = signals::Taken();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &blocked, &before);
  try {
    SetUp(options);
  } catch (...) {
    HandBack();
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    throw;
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void TerminalBackend::SetUp(const TerminalOptions& options) {
  // Before curses starts: it puts in handlers of its own (which end with
  // status 1) only where it finds none.
  signals::Install(in_fd_, out_fd_, ends_);
  int rows = 0, columns = 0;
  CappedSize(out_fd_, rows, columns);
  ::setenv("LINES", std::to_string(rows).c_str(), 1);
  ::setenv("COLUMNS", std::to_string(columns).c_str(), 1);
  if (newterm(nullptr, out_, in_) == nullptr) {
    const char* name = std::getenv("TERM");
    throw std::runtime_error(CannotSetUp(out_fd_, std::string("TERM=") + (name != nullptr ? name : "")));
  }
  curses_ = true;
  for (const char* restore : {"sgr0", "cnorm", "rmcup"}) signals::AppendRestore(Control(restore));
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
    colors_ = COLORS >= 16 ? 16 : 8;
    colour_ = ColourNumbers(options.terminal_palette);
    if (AnnouncedDirectColour(options.terminal_palette)) {
      direct_sgr_ = true;
      colour_ = [](int ansi) { return Colour::Rgb(PcRgb(ansi)); };
    }
  }
  writer_.emplace(Strings(), pc::kScreenRows, pc::kScreenColumns, output_);
  cells_.resize(static_cast<std::size_t>(pc::kScreenRows * pc::kScreenColumns));
  SetModes(options);
}

void TerminalBackend::SetModes(const TerminalOptions& options) {
  std::string on, off;
  // Button presses and releases only (1000), no motion, in the SGR form
  // (1006), where the terminal reports the mouse at all.
  if (options.mouse && (!Capability("kmous").empty() || !Capability("XM").empty() || XtermLike())) {
    on += "\x1b[?1000h\x1b[?1006h";
    off += "\x1b[?1006l\x1b[?1000l";
  }
  on += "\x1b[?2004h";
  off += "\x1b[?2004l";
  // The cursor takes the colour of the entry's text, bright white: on a
  // terminal whose cursor is its black foreground (urxvt's stock colours,
  // for one), it is otherwise lost on the entry's black row. Only where it
  // can also be given back.
  constexpr const char* kCursorColour = "rgb:ff/ff/ff";
  const std::string_view set_cursor = Capability("Cs"), reset_cursor = Capability("Cr");
  if (!set_cursor.empty() && !reset_cursor.empty()) {
    if (const char* set = tiparm(std::string(set_cursor).c_str(), kCursorColour)) {
      on += WithoutPadding(set);
      off += WithoutPadding(reset_cursor);
    }
  } else if (XtermLike()) {
    on += std::string("\x1b]12;") + kCursorColour + "\x07";
    off += "\x1b]112\x07";
  }
  // And the PC's shape, a blinking underline (DECSCUSR 3), where the
  // terminal takes it: xterm draws a block cursor of the text's own colour
  // black on black, and so hid it in the entry. 0 gives back the user's own.
  const std::string shape(Capability("Ss"));
  if (!shape.empty()) {
    // tiparm's result lasts until its next call.
    const char* set = tiparm(shape.c_str(), 3);
    const std::string underline = set != nullptr ? WithoutPadding(set) : std::string();
    const char* reset = tiparm(shape.c_str(), 0);
    if (!underline.empty() && reset != nullptr) {
      cursor_shape_ = underline;
      off += WithoutPadding(reset);
    }
  } else if (XtermLike()) {
    cursor_shape_ = "\x1b[3 q";
    off += "\x1b[0 q";
  }
  on += cursor_shape_;
  // Undone on every way out before they are made: the restore, and around a
  // stop by Ctrl-Z.
  signals::AppendRestore(off);
  signals::WrapStop(off, on);
  signals::SetAnswers(answers_);
  modes_off_ = off;
  WriteOut(on);
}

TerminalStrings TerminalBackend::Strings() const {
  TerminalStrings strings;
  const auto with = [](const char* name) {
    return [text = std::string(Capability(name))](int value) {
      return text.empty() ? std::string() : WithoutPadding(tiparm(text.c_str(), value));
    };
  };
  const std::string cup(Capability("cup"));
  strings.move = [cup](int row, int column) { return WithoutPadding(tiparm(cup.c_str(), row, column)); };
  if (!Capability("hpa").empty()) strings.move_in_row = with("hpa");
  // terminfo numbers a direct colour by its 0xRRGGBB.
  const auto colour = [&with, direct_sgr = direct_sgr_](const char* name, bool foreground) {
    return [numbered = with(name), direct_sgr, foreground](Colour c) {
      if (!c.IsRgb()) return numbered(c.Index());
      return direct_sgr ? DirectColourSgr(foreground, c.RgbValue()) : numbered(static_cast<int>(c.RgbValue()));
    };
  };
  strings.foreground = colour("setaf", true);
  strings.background = colour("setab", false);
  if (!Capability("ech").empty()) strings.erase_characters = with("ech");
  strings.clear = Control("clear");
  strings.clear_to_end_of_line = Control("el");
  strings.normal = Control("sgr0");
  strings.bold = Control("bold");
  strings.blink = Control("blink");
  strings.underline = Control("smul");
  strings.reverse = Control("rev");
  strings.enter_alternate = Control("smacs");
  strings.exit_alternate = Control("rmacs");
  strings.background_erase = tigetflag("bce") > 0;
  strings.last_cell_scrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  return strings;
}

void TerminalBackend::HandBack() {
  signals::RemoveHandlers();
  if (curses_) {
    // The modes off first, then the last question: every mouse report sent
    // before the terminal read them comes before its answer, and is dropped
    // with what else is read up to it, rather than left to the shell.
    if (!modes_off_.empty()) {
      WriteOut(modes_off_);
      AwaitLastAnswer();
    }
    if (writer_) {
      std::string normal;
      writer_->Normal(normal);
      WriteOut(normal);
    }
    curs_set(1);
    endwin();
  }
  signals::RestoreAndClose();
}

TerminalBackend::~TerminalBackend() {
  // With every signal blocked, so that no handler runs half-way through.
  sigset_t all, before;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  HandBack();
  // Signals that came meanwhile act now, on a terminal handed back.
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}



void TerminalBackend::ReadInput(std::vector<pc::Event>& out) {
  // Bounded per call, so that a flood of pasted text cannot starve the program.
  char buffer[4096];
  for (int reads = 0; reads < 4; ++reads) {
    pollfd fd{in_fd_, POLLIN, 0};
    if (::poll(&fd, 1, 0) <= 0 || (fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) break;
    const ssize_t n = ::read(in_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The terminal has gone away.
      ends_.Note(pc::EndReason::TerminalClosed);
      break;
    }
    decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), out);
    last_input_ = posix::RealNow();
    if (decoder_.TakeAnswers() > 0) {
      signals::SetAwaiting(false);
      answers_ = true;
      signals::SetAnswers(true);
    }
  }
  if (decoder_.Pending() && posix::RealNow() - last_input_ >= escape_wait_) decoder_.Timeout(out);
}

void TerminalBackend::Poll(std::vector<pc::Event>& out) {
  // Called at every check point: a new size is taken at once, and the
  // wake-up pipe drained with it.
  if (signals::Resized()) {
    TakeWakeups();
    out.push_back(pc::Event::Resized());
  }
  if (ends_.Reason() != pc::EndReason::None && !end_told_) {
    out.push_back(pc::Event::EndBy(ends_.Reason()));
    end_told_ = true;
  }
  // Check points come a few hundred nanoseconds apart in a busy loop (a long
  // file has one a record): the terminal is asked at most once a millisecond,
  // and at once after a wait.
  timespec coarse{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &coarse);  // a fraction of the precise clock's cost
  const pc::Nanos now = static_cast<pc::Nanos>(coarse.tv_sec) * 1'000'000'000 + coarse.tv_nsec;
  if (!poll_due_ && now - last_poll_ < kPollInterval) return;
  poll_due_ = false;
  last_poll_ = now;
  // While the screen is too small to show, keys wait in the terminal: none
  // may act unseen. A hangup still ends the program, since a program that is
  // not the session leader may get no SIGHUP for it.
  if (too_small_) {
    pollfd fd{in_fd_, 0, 0};
    if (::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      ends_.Note(pc::EndReason::TerminalClosed);
    }
    return;
  }
  // Keys may have been read already while a frame waited for the answer;
  // the rest go straight out, with no copy of a flood of them between.
  out.insert(out.end(), decoded_.begin(), decoded_.end());
  decoded_.clear();
  ReadInput(out);
}

bool TerminalBackend::ReadyForFrame() {
  if (!signals::Awaiting()) return true;
  // The answer is looked for here too: with interrupts off, no one polls.
  if (!too_small_) ReadInput(decoded_);
  if (!signals::Awaiting()) return true;
  if (posix::RealNow() - asked_at_ >= kAnswerWait) {
    signals::SetAwaiting(false);
    answers_ = false;
    signals::SetAnswers(false);
    return true;
  }
  held_ = true;
  return false;
}

bool TerminalBackend::AskForAnswer() {
  // Noted before it is asked: a stop that comes between takes this answer too.
  const bool before = signals::Awaiting();
  signals::SetAwaiting(true);
  asked_at_ = posix::RealNow();
  std::string_view rest = kAskForAnswer;
  while (!rest.empty()) {
    const ssize_t n = ::write(out_fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A terminal gone answers nothing; the hangup ends the program.
      signals::SetAwaiting(before);
      return false;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void TerminalBackend::AwaitLastAnswer() {
  if (!answers_) return;  // a terminal that gives no answer is not waited for
  int due = signals::Awaiting() ? 2 : 1;
  if (!AskForAnswer()) return;
  std::vector<pc::Event> dropped;  // the program has ended: keys typed now are not for it
  while (due > 0) {
    const pc::Nanos left = kAnswerWait - (posix::RealNow() - asked_at_);
    if (left <= 0) return;
    pollfd fd{in_fd_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left / 1'000'000) + 1) < 0 && errno != EINTR) return;
    if ((fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (fd.revents & POLLIN) == 0) return;
    if ((fd.revents & POLLIN) == 0) continue;
    char buffer[256];
    const ssize_t n = ::read(in_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), dropped);
    due -= decoder_.TakeAnswers();
  }
  signals::SetAwaiting(false);
}

void TerminalBackend::TakeWakeups() {
  signals::DrainWakeups();
  if (signals::TakeResize()) {
    int rows = 0, columns = 0;
    CappedSize(out_fd_, rows, columns);
    resize_term(rows, columns);
    clearok(curscr, TRUE);
    Redraw(true);
  }
}

void TerminalBackend::Wait() {
  TakeWakeups();
  if (ends_.Reason() != pc::EndReason::None) return;
  // The wake-up pipe first: a signal or a resize. The terminal's input only
  // while keys may be taken, else its hangup alone.
  pollfd fds[2] = {{signals::WakeFd(), POLLIN, 0}, {in_fd_, too_small_ ? short{0} : short{POLLIN}, 0}};
  int timeout = -1;
  const auto wake_after = [&timeout](pc::Nanos left) {
    const int ms = left > 0 ? static_cast<int>(left / 1'000'000) + 1 : 0;
    timeout = timeout < 0 ? ms : std::min(timeout, ms);
  };
  if (decoder_.Pending() && !too_small_) wake_after(escape_wait_ - (posix::RealNow() - last_input_));
  // A frame held for an answer that may never come goes out at the bound.
  if (held_ && signals::Awaiting()) wake_after(kAnswerWait - (posix::RealNow() - asked_at_));
  ::poll(fds, 2, timeout);
  poll_due_ = true;
  TakeWakeups();
}

TerminalCell TerminalBackend::Look(std::uint8_t character, std::uint8_t attribute) const {
  const CellStyle style = monochrome_ || colors_ == 0 ? MonoCellStyle(attribute) : ColorCellStyle(attribute, colors_);
  TerminalCell cell;
  cell.bold = style.bold;
  cell.blink = style.blink;
  cell.underline = style.underline;
  cell.reverse = style.reverse;
  if (style.invisible) character = ' ';
  if (colors_ > 0) {
    // The monochrome adapter on a colour terminal: light grey on black.
    // Sent as RGB, the terminal's own white and black are the PC's.
    const auto own = [this](int ansi) { return direct_sgr_ ? Colour::Rgb(PcRgb(ansi)) : Colour::Indexed(ansi); };
    cell.foreground = monochrome_ ? own(COLOR_WHITE) : colour_(style.foreground);
    cell.background = monochrome_ ? own(COLOR_BLACK) : colour_(style.background);
  }
  if (utf8_) {
    std::string glyph;
    text::AppendUtf8(glyph, Cp437Glyph(character));
    cell.SetGlyph(glyph);
    return cell;
  }
  // The full block is a blank in reverse video, which looks exactly like it.
  if (character == 0xDB) {
    character = ' ';
    cell.reverse = !cell.reverse;
  }
  const chtype glyph = AlternateChar(character);
  cell.SetGlyph(std::string(1, static_cast<char>(glyph & A_CHARTEXT)));
  cell.alternate = (glyph & A_ALTCHARSET) != 0;
  return cell;
}

void TerminalBackend::WriteOut(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(out_fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal has gone; its hangup ends the program
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool TerminalBackend::Redraw(bool everything) {
  if (LINES < pc::kScreenRows || COLS < pc::kScreenColumns) {
    if (!too_small_) {
      too_small_ = true;
      // Curses draws the notice from a cleared screen, in normal attributes.
      frame_.clear();
      writer_->Normal(frame_);
      output_.Frame(frame_);
      clearok(curscr, TRUE);
      erase();
      mvaddstr(0, 0, std::string(pc::kTooSmallNotice[0]).c_str());
      mvaddstr(1, 0, std::string(pc::kTooSmallNotice[1]).c_str());
    }
    curs_set(0);
    // The frame after the notice shows the cursor again where it is shown.
    drawn_cursor_visible_ = false;
    refresh();
    return true;
  }
  if (too_small_) {
    too_small_ = false;
    everything = true;
  }
  if (everything) writer_->Forget();
  for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i] = Look(shown_[2 * i], shown_[2 * i + 1]);
  bool sent = cursor_visible_ != drawn_cursor_visible_;
  if (sent) {
    // Curses may reset the colours as it shows or hides the cursor.
    curs_set(cursor_visible_ ? 1 : 0);
    output_.PenChanged();
    drawn_cursor_visible_ = cursor_visible_;
  }
  frame_.clear();
  // Curses shows the cursor with xterm's cnorm, which stops its blinking.
  if (sent && cursor_visible_) frame_ += cursor_shape_;
  sent = writer_->Write(cells_, frame_) || sent;
  // A hidden cursor may stand anywhere.
  if (cursor_visible_) writer_->MoveCursor(cursor_row_ - 1, cursor_column_ - 1, frame_);
  sent = sent || !frame_.empty();
  output_.Frame(frame_);
  return sent;
}

void TerminalBackend::Present(const pc::ScreenImage& image) {
  std::memcpy(shown_.data(), image.cells, shown_.size());
  monochrome_ = image.monochrome;
  cursor_row_ = image.cursor_row;
  cursor_column_ = image.cursor_column;
  cursor_visible_ = image.cursor_visible;
  const bool sent = Redraw(false);
  held_ = false;
  // A frame that changed nothing needs no answer: asking would wake the
  // program for nothing.
  if (sent && answers_ && !signals::Awaiting() && !too_small_) AskForAnswer();
}

}  // namespace host::terminal
