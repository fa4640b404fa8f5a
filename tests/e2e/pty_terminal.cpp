#include "e2e/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include "support/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

void WriteBack(const char* bytes, size_t length, void* user) {
  auto* line = static_cast<AnswerLine*>(user);
  if (line->held) {
    line->queued.append(bytes, length);
    return;
  }
  WriteAll(line->fd, bytes, length);
}

int ColourIndex(const VTermColor& colour, bool foreground) {
  // The default flags first: a default colour may also look indexed.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return 1000 + (colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue);
}

}  // namespace

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string NotHandedBack(const PtyTerminal& t) {
  std::string faults;
  if (!SameModes(t.Modes(), t.ModesBefore())) faults += "terminal modes differ\n";
  if (t.OnAlternateScreen()) faults += "still on the alternate screen\n";
  if (!t.CursorVisible()) faults += "the cursor is still hidden\n";
  for (const int mode : {1000, 1006, 2004}) {
    if (t.ModeSet(mode)) faults += "mode " + std::to_string(mode) + " is still set\n";
  }
  if (!t.CursorColourGivenBack()) faults += "the cursor colour was not given back\n";
  if (!t.CursorShapeGivenBack()) faults += "the cursor shape was not given back\n";
  return faults;
}

PtyTerminal::PtyTerminal(int rows, int columns) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  static VTermScreenCallbacks callbacks{};
  callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
    auto* props = static_cast<Props*>(user);
    if (prop == VTERM_PROP_ALTSCREEN) props->alternate_screen = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORVISIBLE) props->cursor_visible = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) {
      props->cursor_underline = value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE;
      props->cursor_shape = value->number;
    }
    if (prop == VTERM_PROP_CURSORBLINK) props->cursor_blink = value->boolean != 0;
    return 1;
  };
  vterm_screen_set_callbacks(screen_, &callbacks, &props_);
  vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
  if (child_ > 0 && !status_) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  for (int fd : {master_, slave_, stderr_pipe_}) {
    if (fd >= 0) ::close(fd);
  }
  vterm_free(vt_);
}

void PtyTerminal::Start(const std::string& program, const std::string& folder,
                        const std::map<std::string, std::string>& environment,
                        const std::vector<std::string>& arguments) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
  ::tcgetattr(slave_, &modes_before_);
  props_before_ = props_;
  if (!typeahead_.empty() && ::write(master_, typeahead_.data(), typeahead_.size()) < 0) {
    throw std::runtime_error("typeahead");
  }
  answer_line_.fd = master_;
  if (answers_ && answer_delay_.count() == 0) vterm_output_set_callback(vt_, WriteBack, &answer_line_);
  if (answers_ && answer_delay_.count() > 0) {
    vterm_output_set_callback(
        vt_,
        [](const char* bytes, size_t length, void* user) {
          auto* t = static_cast<PtyTerminal*>(user);
          t->late_answers_.emplace_back(Clock::now() + t->answer_delay_, std::string(bytes, length));
        },
        this);
  }
  int err[2];
  if (::pipe(err) != 0) throw std::runtime_error("pipe");
  child_ = ::fork();
  if (child_ == 0) {
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    ::dup2(slave_, 0);
    ::dup2(slave_, 1);
    ::dup2(err[1], 2);
    ::close(master_);
    ::close(err[0]);
    if (::chdir(folder.c_str()) != 0) {
      // A path too long for one call is entered a folder at a time.
      if (errno != ENAMETOOLONG || (folder[0] == '/' && ::chdir("/") != 0)) ::_exit(126);
      std::size_t at = 0;
      while (at < folder.size()) {
        const std::size_t slash = std::min(folder.find('/', at), folder.size());
        const std::string part = folder.substr(at, slash - at);
        if (!part.empty() && ::chdir(part.c_str()) != 0) ::_exit(126);
        at = slash + 1;
      }
    }
    ::unsetenv("LINES");
    ::unsetenv("COLUMNS");
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("HOME", folder.c_str(), 1);  // nothing of the user's is read or written
    ::unsetenv("LC_ALL");
    ::unsetenv("COLORTERM");  // the colours the tests expect, whatever terminal runs them
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    if (before_exec_) before_exec_();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(err[1]);
  stderr_pipe_ = err[0];
  ::fcntl(stderr_pipe_, F_SETFL, O_NONBLOCK);
}

std::size_t PtyTerminal::Allowance(int timeout_ms) {
  // A line that has been idle has no more than 20 ms of bytes in hand.
  const double most = std::max(16.0, drain_rate_ / 50.0);
  const auto refill = [&] {
    const auto now = Clock::now();
    if (refilled_ != Clock::time_point{}) {
      allowance_ += drain_rate_ * std::chrono::duration<double>(now - refilled_).count();
    }
    allowance_ = std::min(allowance_, most);
    refilled_ = now;
  };
  refill();
  if (allowance_ < 1) {
    const auto until_one = std::chrono::duration<double>((1 - allowance_) / drain_rate_);
    std::this_thread::sleep_for(std::min<std::chrono::duration<double>>(until_one, std::chrono::milliseconds(timeout_ms)));
    refill();
  }
  return static_cast<std::size_t>(allowance_);
}

int PtyTerminal::SendLateAnswers() {
  const auto now = Clock::now();
  while (!late_answers_.empty() && late_answers_.front().first <= now) {
    const std::string& answer = late_answers_.front().second;
    WriteBack(answer.data(), answer.size(), &answer_line_);
    late_answers_.erase(late_answers_.begin());
  }
  if (late_answers_.empty()) return -1;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(late_answers_.front().first - now).count());
}

bool PtyTerminal::Pump(int timeout_ms) {
  const int next_answer = SendLateAnswers();
  if (next_answer >= 0) timeout_ms = std::min(timeout_ms, next_answer);
  char buffer[65536];
  std::size_t most = sizeof buffer;
  if (drain_rate_ > 0) {
    most = std::min(most, Allowance(timeout_ms));
    if (most == 0) return false;
  }
  pollfd fd{master_, POLLIN, 0};
  if (::poll(&fd, 1, timeout_ms) <= 0) return false;
  const ssize_t n = ::read(master_, buffer, most);
  if (drain_rate_ > 0 && n > 0) allowance_ -= static_cast<double>(n);
  if (n <= 0) return false;  // EIO once the program has gone
  bytes_received_ += static_cast<std::size_t>(n);
  const std::string_view chunk(buffer, static_cast<std::size_t>(n));
  const std::size_t mouse_off = chunk.find("\x1b[?1000l");
  // On, as far as what came before the off says, this chunk's first part too.
  output_.append(chunk.substr(0, mouse_off));
  const bool mouse_on = mouse_off != std::string_view::npos && ModeSet(1000);
  if (mouse_off != std::string_view::npos) output_.append(chunk.substr(mouse_off));
  if (!mouse_on) {
    Feed(buffer, chunk.size());
    return true;
  }
  Feed(buffer, mouse_off);
  cursor_at_mouse_off_ = Cursor();
  if (!before_mouse_off_.empty()) WriteAll(master_, before_mouse_off_.data(), before_mouse_off_.size());
  Feed(buffer + mouse_off, chunk.size() - mouse_off);
  return true;
}

namespace {
// Ideographs, which every width table draws two columns wide, stand in for
// the characters DrawWide draws so.
constexpr char32_t kFirstIdeograph = 0x4E00;
}  // namespace

void PtyTerminal::Feed(const char* bytes, std::size_t length) {
  if (wide_) {
    std::string in = utf8_rest_ + std::string(bytes, length), out;
    utf8_rest_.clear();
    for (std::size_t at = 0; at < in.size();) {
      const text::Utf8Char c = text::DecodeUtf8(std::string_view(in).substr(at));
      if (c.kind == text::Utf8Char::Kind::Incomplete) {
        utf8_rest_ = in.substr(at);
        break;
      }
      const std::size_t used = c.kind == text::Utf8Char::Kind::Invalid ? 1 : c.length;
      if (c.kind == text::Utf8Char::Kind::Invalid || c.code < 0x80) {
        out.append(in, at, used);
      } else {
        auto known = std::find(wide_glyphs_.begin(), wide_glyphs_.end(), c.code);
        if (known == wide_glyphs_.end()) known = wide_glyphs_.insert(known, c.code);
        testing_support::AppendUtf8(out, kFirstIdeograph + static_cast<char32_t>(known - wide_glyphs_.begin()));
      }
      at += used;
    }
    wide_ = false;  // fed as it is now
    Feed(out.data(), out.size());
    wide_ = true;
    return;
  }
  if (!watch_) {
    vterm_input_write(vt_, bytes, length);
    return;
  }
  constexpr std::size_t kPiece = 16;
  for (std::size_t at = 0; at < length; at += kPiece) {
    vterm_input_write(vt_, bytes + at, std::min(kPiece, length - at));
    watch_();
  }
}

std::string PtyTerminal::TakeUnread() {
  // Answers still on their way arrive all the same, for whoever reads next.
  if (!late_answers_.empty()) {
    for (int next; (next = SendLateAnswers()) >= 0;) std::this_thread::sleep_for(std::chrono::milliseconds(next));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the pseudo-terminal passes them on
  }
  // Read as the program reads, whole lines or not, then the modes as they were.
  termios modes{};
  if (::tcgetattr(slave_, &modes) != 0) return "";
  termios raw = modes;
  raw.c_lflag &= static_cast<tcflag_t>(~ICANON);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(slave_, TCSANOW, &raw);
  std::string unread;
  char buffer[256];
  for (ssize_t n; (n = ::read(slave_, buffer, sizeof buffer)) > 0;) unread.append(buffer, static_cast<std::size_t>(n));
  ::tcsetattr(slave_, TCSANOW, &modes);
  return unread;
}

void PtyTerminal::Send(const std::string& bytes) {
  if (::write(master_, bytes.data(), bytes.size()) < 0) return;
  Pump(20);
}

void PtyTerminal::ReleaseAnswers() {
  answer_line_.held = false;
  WriteAll(master_, answer_line_.queued.data(), answer_line_.queued.size());
  answer_line_.queued.clear();
  Pump(20);
}

void PtyTerminal::ReleaseAnswerBytes(std::size_t bytes) {
  bytes = std::min(bytes, answer_line_.queued.size());
  WriteAll(master_, answer_line_.queued.data(), bytes);
  answer_line_.queued.erase(0, bytes);
  Pump(20);
}

void PtyTerminal::NoAlternateScreen() { vterm_screen_enable_altscreen(screen_, 0); }

void PtyTerminal::Click(int row, int column) {
  // A terminal reports nothing with no mouse mode set (this emulator would
  // send X10 reports all the same).
  if (!ModeSet(1000)) return;
  vterm_mouse_move(vt_, row - 1, column - 1, VTERM_MOD_NONE);
  vterm_mouse_button(vt_, 1, true, VTERM_MOD_NONE);
  vterm_mouse_button(vt_, 1, false, VTERM_MOD_NONE);
  Pump(20);
}

bool PtyTerminal::ModeSet(int mode) const {
  // Every CSI ? Pm h or l in order; the last word on `mode` counts.
  bool set = false;
  for (std::size_t at = 0; (at = output_.find("\x1b[?", at)) != std::string::npos;) {
    at += 3;
    std::vector<int> modes;
    int value = 0;
    bool digits = false;
    for (; at < output_.size(); ++at) {
      const char c = output_[at];
      if (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        digits = true;
      } else if (c == ';' && digits) {
        modes.push_back(value);
        value = 0;
        digits = false;
      } else {
        break;
      }
    }
    if (!digits || at >= output_.size() || (output_[at] != 'h' && output_[at] != 'l')) continue;
    modes.push_back(value);
    if (std::find(modes.begin(), modes.end(), mode) != modes.end()) set = output_[at] == 'h';
  }
  return set;
}

bool PtyTerminal::CursorColourGivenBack() const {
  const std::size_t set = output_.rfind("\x1b]12;");
  if (set == std::string::npos) return true;
  const std::size_t back = output_.rfind("\x1b]112\x07");
  return back != std::string::npos && back > set;
}

bool PtyTerminal::CursorShapeGivenBack() const {
  if (props_.cursor_shape == props_before_.cursor_shape && props_.cursor_blink == props_before_.cursor_blink) return true;
  // Asked nothing, a terminal cannot tell its shape: terminfo's Se for the
  // tests' TERM (a steady block) is all there is to give back.
  return !answers_ && props_.cursor_shape == VTERM_PROP_CURSORSHAPE_BLOCK && !props_.cursor_blink;
}

void PtyTerminal::SetCursorStyle(int style) {
  const std::string set = "\x1b[" + std::to_string(style) + " q";
  vterm_input_write(vt_, set.data(), set.size());
}

bool PtyTerminal::Paste(const std::string& bytes, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  std::size_t sent = 0;
  while (sent < bytes.size() && Clock::now() < end) {
    pollfd fds{master_, POLLOUT | POLLIN, 0};
    ::poll(&fds, 1, 10);
    if ((fds.revents & POLLIN) != 0) Pump(0);
    if ((fds.revents & POLLOUT) != 0) {
      const int flags = ::fcntl(master_, F_GETFL);
      ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
      const ssize_t n = ::write(master_, bytes.data() + sent, std::min<std::size_t>(bytes.size() - sent, 4096));
      ::fcntl(master_, F_SETFL, flags);
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
  }
  return sent == bytes.size();
}

long PtyTerminal::PeakKilobytes() const {
  FILE* status = std::fopen(("/proc/" + std::to_string(child_) + "/status").c_str(), "r");
  if (status == nullptr) return -1;
  char line[256];
  long peak = -1;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::atol(line + 6);
  }
  std::fclose(status);
  return peak;
}

void PtyTerminal::Settle(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  auto last = Clock::now();
  for (auto now = Clock::now(); now < end && now - last < quiet; now = Clock::now()) {
    const auto left = std::min(end - now, quiet - (now - last));
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
    if (Pump(static_cast<int>(std::clamp<long long>(wait, 1, 10)))) last = Clock::now();
  }
}

bool PtyTerminal::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (done()) return true;
    Pump(20);
  }
  return done();
}

bool PtyTerminal::WaitForText(const std::string& text, std::chrono::milliseconds limit) {
  return WaitUntil([&] { return Screen().find(text) != std::string::npos; }, limit);
}

void PtyTerminal::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &size);  // the kernel tells the program with SIGWINCH
  vterm_set_size(vt_, rows, columns);
}

void PtyTerminal::Signal(int signal) { ::kill(child_, signal); }

void PtyTerminal::Hangup() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

std::optional<int> PtyTerminal::Wait(std::chrono::milliseconds limit) {
  if (status_) return status_;
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    Pump(10);
    int raw = 0;
    if (::waitpid(child_, &raw, WNOHANG) == child_) {
      while (Pump(10)) {
      }
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      ending_signal_ = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
      return status_;
    }
  }
  return std::nullopt;
}

int PtyTerminal::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int PtyTerminal::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

bool PtyTerminal::WideAnywhere() const {
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; ++column) {
      if (At(row, column).wide) return true;
    }
  }
  return false;
}

Cell PtyTerminal::At(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  Cell out;
  out.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  if (cell.chars[0] == static_cast<uint32_t>(-1)) out.glyph = kCoveredCell;
  const std::size_t ideograph = out.glyph - kFirstIdeograph;
  if (out.glyph >= kFirstIdeograph && ideograph < wide_glyphs_.size()) out.glyph = wide_glyphs_[ideograph];
  out.wide = cell.width > 1;
  out.foreground = ColourIndex(cell.fg, true);
  out.background = ColourIndex(cell.bg, false);
  out.bold = cell.attrs.bold;
  out.blink = cell.attrs.blink;
  out.underline = cell.attrs.underline != 0;
  out.reverse = cell.attrs.reverse;
  return out;
}

std::string PtyTerminal::Row(int row) const {
  std::string out;
  for (int column = 1; column <= columns_; ++column) testing_support::AppendUtf8(out, At(row, column).glyph);
  return out;
}

std::string PtyTerminal::Screen() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) out += Row(row) + "\n";
  return out;
}

std::string PtyTerminal::Stderr() {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(stderr_pipe_, buffer, sizeof buffer);
    if (n <= 0) break;
    stderr_.append(buffer, static_cast<std::size_t>(n));
  }
  return stderr_;
}

termios PtyTerminal::Modes() const {
  termios now{};
  ::tcgetattr(slave_, &now);
  return now;
}

}  // namespace e2e
