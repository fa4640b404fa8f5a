/*
 * Shows a text screen of character and attribute cells through curses and reads keys as raw bytes,
 * which a KeyDecoder turns into keys. Signal handlers do little more than set a flag and write a
 * byte to a pipe; WaitForEvent polls that pipe together with the input, so a signal ends the wait.
 * Present stores the new image and Redraw sends curses the cells that differ from those last
 * drawn. The handlers' state is global, so two backends must not be alive at once.
 */
#include "platform/terminal/terminal_backend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include <ncursesw/curses.h>
#include <ncursesw/term.h>
// term.h names capabilities as macros; these clash with our own names.
#undef cursor_visible
#undef columns
#undef lines

#include "platform/terminal/cell_style.h"
#include "platform/terminal/cp437.h"

namespace platform {

namespace {

// How long the terminal must be quiet after a lone ESC before it is the Esc
// key, unless ESCDELAY (milliseconds, as curses reads it) says otherwise.
constexpr Nanos kEscapeWait = 25'000'000;

// An unset, empty, non-numeric, negative or over-60000 value gives the default. ESCDELAY=100 gives
// 100'000'000 ns, while "100ms" is refused because strtol stops before the end.
Nanos EscapeWait() {
  const char* text = std::getenv("ESCDELAY");
  if (text == nullptr || *text == '\0') return kEscapeWait;
  char* end = nullptr;
  const long ms = std::strtol(text, &end, 10);
  if (*end != '\0' || ms < 0 || ms > 60'000) return kEscapeWait;
  return static_cast<Nanos>(ms) * 1'000'000;
}
// How often a busy program looks for keys, on the coarse clock (which moves in
// steps of a few milliseconds).
constexpr Nanos kPollInterval = 1'000'000;

// What the signal handlers need; set up once, before any handler can run.
int g_wake_pipe[2] = {-1, -1};
// Holds the first end signal, or SIGHUP once the input is gone. Nothing here sets it back to 0.
volatile sig_atomic_t g_end_signal = 0;
volatile sig_atomic_t g_resized = 0;
struct termios g_saved_termios;
bool g_have_termios = false;
int g_in_fd = STDIN_FILENO;
int g_out_fd = STDOUT_FILENO;
char g_restore[256];
std::size_t g_restore_length = 0;

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Runs inside signal handlers. The pipe is non-blocking, so when it is full the write fails
// instead of hanging, and the bytes already there are enough to end a poll.
void Wake() {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(g_wake_pipe[1], &byte, 1);
}

void OnEndSignal(int signal) {
  if (g_end_signal == 0) g_end_signal = signal;
  Wake();
}

void OnResize(int) {
  g_resized = 1;
  Wake();
}

// Async-signal-safe: hand the terminal back, then die as the signal says.
void OnFatalSignal(int signal) {
  // The bytes were collected by the constructor, because terminfo lookups may not be made in a
  // signal handler; write and tcsetattr may.
  if (g_restore_length > 0) [[maybe_unused]] ssize_t n = ::write(g_out_fd, g_restore, g_restore_length);
  if (g_have_termios) ::tcsetattr(g_in_fd, TCSANOW, &g_saved_termios);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// With no flags set, a signal stays blocked while its own handler runs, and an interrupted read
// fails with EINTR, which ReadInput retries.
void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

// Needs the terminal set up by newterm. tigetstr gives null for an absent capability and -1 for a
// name that is not a string capability. One that does not fit is left out whole, since half an
// escape sequence would garble the terminal.
void AppendCapability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;
  const std::size_t length = std::strlen(value);
  if (g_restore_length + length >= sizeof g_restore) return;
  std::memcpy(g_restore + g_restore_length, value, length);
  g_restore_length += length;
}

// For character sets other than UTF-8. Double and mixed lines fall back to single ones: 0xC9 and
// 0xDA both become the upper left corner. The ACS_ values are looked up in a table that curses
// fills at start-up.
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
    case 0xB0: return ACS_BOARD;
    case 0xB1: case 0xB2: return ACS_CKBOARD;
    case 0xDB: return ACS_BLOCK;
    // Going through unsigned char stops a negative char from spreading its sign into the attribute
    // bits.
    default: return static_cast<chtype>(static_cast<unsigned char>(Cp437Ascii(code)));
  }
}

}  // namespace

Nanos MonotonicClock::Now() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<Nanos>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Returns the reason for refusing, or nullopt when the terminal will do.
std::optional<std::string> TerminalBackend::Unusable() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    return "standard input and output must be a terminal; start vcraft-colors in a terminal window.";
  }
  winsize size{};
  // A size that cannot be read, or is reported as 0, is let through; Redraw checks the size curses
  // works with.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 &&
      (size.ws_col < kScreenColumns || size.ws_row < kScreenRows)) {
    return "this terminal is " + std::to_string(size.ws_col) + " x " + std::to_string(size.ws_row) +
           "; vcraft-colors needs at least 80 x 25.";
  }
  return std::nullopt;
}

TerminalBackend::TerminalBackend(std::FILE* in, std::FILE* out)
    : in_fd_(::fileno(in)), out_fd_(::fileno(out)), escape_wait_(EscapeWait()) {
  // Only the character set matters here; the other categories cost start-up time.
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  g_in_fd = in_fd_;
  g_out_fd = out_fd_;
  // Taken before newterm changes the modes, so that the destructor and the fatal handler can put
  // these settings back.
  g_have_termios = ::tcgetattr(in_fd_, &g_saved_termios) == 0;
  // TakeWakeups reads until the pipe is empty, which would block without O_NONBLOCK.
  if (::pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot create a pipe");
  if (newterm(nullptr, out, in) == nullptr) {
    throw std::runtime_error("the terminal type in TERM is not known to this system");
  }
  g_restore_length = 0;
  AppendCapability("sgr0");
  AppendCapability("cnorm");
  AppendCapability("rmcup");
  // cbreak delivers bytes without waiting for a line, yet Ctrl-C still raises SIGINT. Keypad
  // translation stays off because KeyDecoder reads the sequences itself.
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  curs_set(0);
  if (has_colors()) {
    start_color();
    // The highest pair in the 16-colour numbering is 1 + 15 + 16 * 7 = 128, so more than 128 pairs
    // must exist.
    colors_ = COLORS >= 16 && COLOR_PAIRS > 128 ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < colors_; ++fg) {
        const short pair = PairFor(fg, bg);
        if (pair != 0) init_pair(pair, static_cast<short>(fg), static_cast<short>(bg));
      }
    }
    // PairFor uses pair 0 for white on black here, so the terminal's own default colours must not
    // show through it.
    if (colors_ == 8) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  }
  // Handlers go in last: they use the pipe, the saved settings and the restore string prepared
  // above.
  for (int signal : kEndSignals) Handle(signal, OnEndSignal);
  Handle(SIGWINCH, OnResize);
  for (int signal : kFatalSignals) Handle(signal, OnFatalSignal);
}

TerminalBackend::~TerminalBackend() {
  // Handlers come out first, before the pipe they write to is closed.
  for (int signal : kEndSignals) Handle(signal, SIG_DFL);
  for (int signal : kFatalSignals) Handle(signal, SIG_DFL);
  Handle(SIGWINCH, SIG_DFL);
  curs_set(1);
  endwin();
  if (g_have_termios) ::tcsetattr(in_fd_, TCSANOW, &g_saved_termios);
  ::close(g_wake_pipe[0]);
  ::close(g_wake_pipe[1]);
  g_wake_pipe[0] = g_wake_pipe[1] = -1;
}

short TerminalBackend::PairFor(int foreground, int background) const {
  // Foreground 14 on background 1 is pair 1 + 14 + 16 = 31; pair 0 stays unused.
  if (colors_ == 16) return static_cast<short>(1 + foreground + 16 * background);
  // Eight colours: 64 combinations in pairs 0-63, white on black being pair 0.
  const int index = foreground + 8 * background;
  if (index == COLOR_WHITE) return 0;
  // Indexes below 7 move up one to fill the place left by white on black: 0 becomes 1, 6 becomes
  // 7, and 8 stays 8.
  return static_cast<short>(index < COLOR_WHITE ? index + 1 : index);
}

int TerminalBackend::PendingSignal() { return g_end_signal; }

void TerminalBackend::ReadInput(std::vector<Key>& out) {
  // Bounded per call, so that a flood of pasted text cannot starve the program.
  char buffer[4096];
  for (int reads = 0; reads < 16; ++reads) {
    pollfd fd{in_fd_, POLLIN, 0};
    // Hang-up and error count as readable, so that the read below runs and reports the end of
    // input.
    if (::poll(&fd, 1, 0) <= 0 || (fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) break;
    const ssize_t n = ::read(in_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The terminal has gone away.
      if (g_end_signal == 0) g_end_signal = SIGHUP;
      break;
    }
    decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), out);
    last_input_ = clock_.Now();
  }
  // Checked after reading, so that the rest of a sequence already waiting in the input is joined
  // to it before the time limit can cut it off.
  if (decoder_.Pending() && clock_.Now() - last_input_ >= escape_wait_) decoder_.Timeout(out);
}

void TerminalBackend::PollKeys(std::vector<Key>& out) {
  // Called at every check point: the wake-up pipe is drained only before a
  // blocking wait, a resize is taken here.
  if (g_resized) TakeWakeups();
  // Check points come a few hundred nanoseconds apart in a busy loop (a long
  // file has one a record): the terminal is asked at most once a millisecond,
  // and at once after a wait.
  timespec coarse{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &coarse);  // a fraction of the precise clock's cost
  const Nanos now = static_cast<Nanos>(coarse.tv_sec) * 1'000'000'000 + coarse.tv_nsec;
  if (!poll_due_ && now - last_poll_ < kPollInterval) return;
  poll_due_ = false;
  last_poll_ = now;
  // Keys decoded during the last wait are older than anything read now, so they go first.
  out.insert(out.end(), early_keys_.begin(), early_keys_.end());
  early_keys_.clear();
  ReadInput(out);
}

void TerminalBackend::TakeWakeups() {
  char drain[64];
  while (::read(g_wake_pipe[0], drain, sizeof drain) > 0) {
  }
  if (g_resized) {
    // Cleared before the size is read: a resize arriving meanwhile sets it again and is not lost.
    g_resized = 0;
    winsize size{};
    if (::ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      resize_term(size.ws_row, size.ws_col);
    }
    // The terminal may have rearranged its contents, so the next refresh repaints the whole
    // screen.
    clearok(curscr, TRUE);
    Redraw(true);
  }
}

void TerminalBackend::WaitForEvent() {
  TakeWakeups();
  // A signal arriving after this check still leaves a byte in the pipe, so the poll below returns
  // at once.
  if (g_end_signal != 0) return;
  pollfd fds[2] = {{in_fd_, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
  int timeout = -1;
  if (decoder_.Pending()) {
    const Nanos left = escape_wait_ - (clock_.Now() - last_input_);
    // Rounded up, so that the poll does not end just short of the limit: 24'500'000 ns left gives
    // 25 ms. Without a pending sequence the wait has no limit.
    timeout = left > 0 ? static_cast<int>(left / 1'000'000) + 1 : 0;
  }
  ::poll(fds, 2, timeout);
  poll_due_ = true;
  TakeWakeups();
  // The quiet time may be over, so this lets the decoder finish a lone Esc; the key waits in
  // early_keys_ for PollKeys.
  if (decoder_.Pending() && fds[0].revents == 0) ReadInput(early_keys_);
}

void TerminalBackend::DrawCell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
  const CellStyle style = monochrome_ || colors_ == 0 ? MonoCellStyle(attribute) : ColorCellStyle(attribute, colors_);
  attr_t attrs = A_NORMAL;
  if (style.bold) attrs |= A_BOLD;
  if (style.blink) attrs |= A_BLINK;
  if (style.underline) attrs |= A_UNDERLINE;
  if (style.reverse) attrs |= A_REVERSE;
  if (style.invisible) character = ' ';
  const short pair = colors_ > 0 && !monochrome_ ? PairFor(style.foreground, style.background) : 0;
  if (utf8_) {
    wchar_t text[2] = {static_cast<wchar_t>(Cp437Glyph(character)), L'\0'};
    cchar_t cell;
    setcchar(&cell, text, attrs, pair, nullptr);
    mvadd_wch(row, column, &cell);
  } else {
    // A chtype packs character, attributes and colour pair into one value, hence the OR.
    mvaddch(row, column, AlternateChar(character) | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
  }
}

void TerminalBackend::Redraw(bool everything) {
  if (LINES < kScreenRows || COLS < kScreenColumns) {
    // The notice is written once and stays until the terminal is large enough again.
    if (!too_small_) {
      too_small_ = true;
      erase();
      mvaddstr(0, 0, "vcraft-colors needs at least 80 x 25.");
      mvaddstr(1, 0, "Make the terminal larger to go on.");
    }
    curs_set(0);
    refresh();
    return;
  }
  if (too_small_) {
    too_small_ = false;
    erase();
    // The erase removed what drawn_ records, so comparing against it would leave blanks.
    everything = true;
  }
  if (everything) drawn_valid_ = false;
  for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
    // Character in the low byte, attribute in the high byte: 0x41 with 0x1F gives 0x1F41.
    const auto cell = static_cast<std::uint16_t>(shown_[2 * static_cast<std::size_t>(i)] |
                                                 (shown_[2 * static_cast<std::size_t>(i) + 1] << 8));
    if (drawn_valid_ && drawn_[static_cast<std::size_t>(i)] == cell) continue;
    drawn_[static_cast<std::size_t>(i)] = cell;
    DrawCell(i / kScreenColumns, i % kScreenColumns, static_cast<std::uint8_t>(cell & 0xFF),
             static_cast<std::uint8_t>(cell >> 8));
  }
  drawn_valid_ = true;
  curs_set(cursor_visible_ ? 1 : 0);
  // Drawing cells moves the curses cursor, so it is placed after them. The image counts rows and
  // columns from 1, curses from 0.
  move(cursor_row_ - 1, cursor_column_ - 1);
  refresh();
}

void TerminalBackend::Present(const ScreenImage& image) {
  // A copy is kept because a resize redraws without a new image. image.cells must hold at least
  // shown_.size() bytes.
  std::memcpy(shown_.data(), image.cells, shown_.size());
  // The switch changes how cells look but not their bytes, so the comparison in Redraw would miss
  // it.
  if (image.monochrome != monochrome_) drawn_valid_ = false;
  monochrome_ = image.monochrome;
  cursor_row_ = image.cursor_row;
  cursor_column_ = image.cursor_column;
  cursor_visible_ = image.cursor_visible;
  Redraw(false);
}

}  // namespace platform
