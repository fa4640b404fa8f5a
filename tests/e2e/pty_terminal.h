#pragma once
// Runs the real program on a pseudo-terminal and reads what it draws through
// a terminal emulator (libvterm), cell by cell.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

struct Cell {
  char32_t glyph = U' ';
  int foreground = -1;  // colour index, -1 for the terminal's default
  int background = -1;
  bool bold = false, blink = false, underline = false, reverse = false;
  bool wide = false;  // drawn two columns wide; the cell after it is kCoveredCell
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The glyph of a cell covered by the wide character before it.
inline constexpr char32_t kCoveredCell = U'\uFFFF';

// The way back of the emulator's answers to the program, held back or not.
struct AnswerLine {
  int fd = -1;
  bool held = false;
  std::string queued;
};

class PtyTerminal {
 public:
  PtyTerminal(int rows = 25, int columns = 80);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Starts `program` in `folder`, with TERM=xterm-256color, a UTF-8 locale,
  // no COLORTERM and HOME in `folder` unless `environment` says otherwise.
  void Start(const std::string& program, const std::string& folder,
             const std::map<std::string, std::string>& environment = {},
             const std::vector<std::string>& arguments = {});
  // Runs in the child just before the program: limits, other users, ...
  void BeforeExec(std::function<void()> step) { before_exec_ = std::move(step); }
  // Bytes typed before the program starts: they wait in the terminal's input.
  void TypeAhead(const std::string& bytes) { typeahead_ += bytes; }
  // Runs `watch` after every few bytes of output taken into the terminal, so
  // that each state the screen passes through is seen, however reads fall.
  void WatchOutput(std::function<void()> watch) { watch_ = std::move(watch); }
  // Takes the program's output at no more than `bytes_per_second`, as a slow
  // line would: the rest waits in the pseudo-terminal. 0: as fast as it comes.
  void DrainAt(int bytes_per_second) { drain_rate_ = bytes_per_second; }
  // A terminal in an East Asian setting (xterm -cjkwidth, a CJK locale): every
  // character outside ASCII is drawn two columns wide.
  void DrawWide() { wide_ = true; }
  // A terminal that answers no request: what the program asks is dropped.
  void NeverAnswer() { answers_ = false; }
  // Its answers reach the program `delay` after the request reached the
  // terminal, as over a remote link; a request is read only while the test
  // takes the output in.
  void AnswerLate(std::chrono::milliseconds delay) { answer_delay_ = delay; }
  // The terminal's answers wait behind what is sent until ReleaseAnswers, as
  // over a link that delivers late what the terminal sent in one go: a
  // paste, then the answers to what the program asked meanwhile.
  void HoldAnswers() { answer_line_.held = true; }
  void ReleaseAnswers();
  // Only the first `bytes` of the answers held go, and the rest waits on.
  void ReleaseAnswerBytes(std::size_t bytes);
  // A terminal with no alternate screen (GNU screen's default): what the
  // program draws stays on the one screen after it ends.
  void NoAlternateScreen();
  // Sends `bytes` just before the terminal takes in the program's turning
  // mouse reports off, while they are on: a button released at that moment.
  void SendBeforeMouseOff(std::string bytes) { before_mouse_off_ = std::move(bytes); }
  // What is left unread in the program's side of the terminal, which a shell
  // would read next, late answers still on their way included; taken.
  std::string TakeUnread();
  // The program's side of the terminal, kept open after it ends.
  int SlaveFd() const { return slave_; }
  // One key per write, as a person types.
  void Send(const std::string& bytes);
  // A click of the left button on a cell (1-based), reported as the terminal
  // emulator reports it in the mouse modes the program has set: not at all
  // where it has set none.
  void Click(int row, int column);
  // A paste: all of it, as fast as the program takes it in; false if it stalls.
  bool Paste(const std::string& bytes, std::chrono::milliseconds limit = std::chrono::milliseconds(20000));
  // Peak resident memory of the program, in KiB.
  long PeakKilobytes() const;
  // Reads output until none has come for `quiet`, or `limit` has passed.
  void Settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(150),
              std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
  // Reads output until `done()` holds; false after `limit`.
  bool WaitUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
  // Reads output until `text` stands on the screen; false after `limit`.
  bool WaitForText(const std::string& text, std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
  void Resize(int rows, int columns);
  void Signal(int signal);
  // Closes the terminal, as closing its window does: the program's side hangs up.
  void Hangup();
  // Waits for the program to end; its exit status (128 + n for a signal).
  std::optional<int> Wait(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
  // The signal that ended the program, 0 when it exited.
  int EndingSignal() const { return ending_signal_; }
  // What the terminal shows now: the alternate screen, a visible cursor.
  bool OnAlternateScreen() const { return props_.alternate_screen; }
  bool CursorVisible() const { return props_.cursor_visible; }
  // The cursor is a blinking underline, as the program may ask (DECSCUSR 3).
  bool CursorBlinkingUnderline() const { return props_.cursor_underline && props_.cursor_blink; }
  // Where the cursor stands, 1-based.
  int CursorRow() const;
  int CursorColumn() const;
  struct CursorPlace {
    int row = 0, column = 0;
    bool visible = false;
    friend bool operator==(const CursorPlace&, const CursorPlace&) = default;
  };
  CursorPlace Cursor() const { return {CursorRow(), CursorColumn(), CursorVisible()}; }
  // The cursor as the program's last screen left it: where it stood when the
  // program turned the mouse reports off, the first step of handing the
  // terminal back (curses moves it again as it ends).
  std::optional<CursorPlace> CursorAtMouseOff() const { return cursor_at_mouse_off_; }

  Cell At(int row, int column) const;  // 1-based
  // A cell anywhere is drawn two columns wide.
  bool WideAnywhere() const;
  std::string Row(int row) const;      // UTF-8
  std::string Screen() const;
  std::string Stderr();
  std::size_t BytesReceived() const { return bytes_received_; }
  // Everything the program has sent.
  const std::string& Output() const { return output_; }
  // Whether the program's output leaves DEC private mode `mode` set (mouse
  // reports 1000 and 1006, bracketed paste 2004, ...).
  bool ModeSet(int mode) const;
  // The cursor colour the program set, if any, was given back after it.
  bool CursorColourGivenBack() const;
  // The cursor's shape and blinking are what they were before the program
  // started (on a terminal that never answers, or terminfo's Se).
  bool CursorShapeGivenBack() const;
  // The user's own cursor shape, set before the program starts (DECSCUSR
  // `style`: 1 a blinking block, 2 a steady one, ... 6 a steady bar).
  void SetCursorStyle(int style);
  pid_t Pid() const { return child_; }
  // The terminal modes now, as `stty -g` would tell them.
  termios Modes() const;
  const termios& ModesBefore() const { return modes_before_; }

 private:
  bool Pump(int timeout_ms);
  // The late answers due by now sent; the milliseconds until the next, or -1.
  int SendLateAnswers();
  void Feed(const char* bytes, std::size_t length);
  // How many bytes the slow line lets through now; waits up to `timeout_ms`
  // for the first.
  std::size_t Allowance(int timeout_ms);

  int rows_, columns_;
  int master_ = -1;
  int slave_ = -1;  // kept open so the modes can be read after the program ends
  int stderr_pipe_ = -1;
  pid_t child_ = -1;
  std::optional<int> status_;
  int ending_signal_ = 0;
  struct Props {
    bool alternate_screen = false;
    bool cursor_visible = true;
    bool cursor_underline = false;
    bool cursor_blink = false;
    int cursor_shape = 0;
  } props_;
  Props props_before_;  // as the program found them
  std::optional<CursorPlace> cursor_at_mouse_off_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  termios modes_before_{};
  std::string stderr_;
  std::string typeahead_;
  std::function<void()> before_exec_;
  std::function<void()> watch_;
  std::size_t bytes_received_ = 0;
  int drain_rate_ = 0;
  bool answers_ = true;
  std::chrono::milliseconds answer_delay_{0};
  std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> late_answers_;
  AnswerLine answer_line_;
  bool wide_ = false;
  std::string utf8_rest_;             // a character cut short by the read, for DrawWide
  std::vector<char32_t> wide_glyphs_;  // what each stand-in ideograph of DrawWide shows
  std::string before_mouse_off_;
  double allowance_ = 0;
  std::chrono::steady_clock::time_point refilled_{};
  std::string output_;
};

// The modes that matter for a usable shell afterwards, compared as stty -g does.
bool SameModes(const termios& a, const termios& b);

// What the program has left of its own on the terminal, one line each (its
// tty modes, the alternate screen, a hidden cursor, mouse reports, bracketed
// paste, the cursor colour), or nothing when it handed all of it back.
std::string NotHandedBack(const PtyTerminal& t);

}  // namespace e2e
