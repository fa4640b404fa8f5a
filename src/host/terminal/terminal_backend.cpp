#include "host/terminal/terminal_backend.h"

#include <algorithm>
#include <cstring>

#include "host/notices/screen_notices.h"
#include "host/terminal/curses_terminal.h"
#include "host/terminal/live_terminal.h"
#include "host/terminal/terminal_modes.h"
#include "host/terminal/terminfo_strings.h"
#include "host/terminal/width_probe.h"

namespace host::terminal {

namespace {

// How often a busy program looks for keys, on the coarse clock (which moves in
// steps of a few milliseconds).
constexpr pc::Nanos kPollInterval = 1'000'000;
// Keys held while the terminal is too small, at most; more are dropped. As
// many as the terminal's input queue holds bytes on Linux, where they waited
// before F3 had to be seen among them.
constexpr std::size_t kMostHeldEvents = 4096;

}  // namespace

std::optional<std::string> TerminalBackend::Unusable() { return CursesTerminal::Unusable(); }

TerminalBackend::TerminalBackend(posix::EndRequests& ends, TerminalOptions options, std::FILE* in, std::FILE* out)
    : TerminalBackend(ends, options, TerminalEnvironment::OfProcess(), in, out) {}

TerminalBackend::TerminalBackend(posix::EndRequests& ends, TerminalOptions options,
                                 const TerminalEnvironment& environment, std::FILE* in, std::FILE* out)
    : TerminalBackend(options, environment, std::make_unique<LiveTerminal>(environment, ends, in, out)) {}

TerminalBackend::TerminalBackend(TerminalOptions options, const TerminalEnvironment& environment,
                                 std::unique_ptr<LiveTerminal> owned)
    : owned_(std::move(owned)),
      terminal_(owned_->Device()),
      environment_(environment),
      input_(terminal_.bytes, terminal_.signals, environment_),
      flow_(terminal_.bytes, terminal_.signals) {
  SetUp(options);
}

TerminalBackend::TerminalBackend(TerminalOptions options, const TerminalEnvironment& environment,
                                 TerminalDevice terminal)
    : terminal_(terminal),
      environment_(environment),
      input_(terminal_.bytes, terminal_.signals, environment_),
      flow_(terminal_.bytes, terminal_.signals) {
  SetUp(options);
}

void TerminalBackend::SetUp(const TerminalOptions& options) {
  // Curses changes the terminal in several steps. Until the handlers stand
  // and the way back is known, the signals they take wait, so that none finds
  // the terminal half set up; once unblocked, they act as at any other time.
  terminal_.session.HoldSignals(false);
  try {
    terminal_.session.Open();
    TerminfoEntry& entry = terminal_.terminfo;
    TerminfoColours terminfo;
    terminfo.colours = entry.Colours();
    terminfo.rgb_flag = entry.Flag("RGB");
    terminfo.rgb_any_form = terminfo.rgb_flag || entry.Number("RGB") > 0 || !entry.String("RGB").empty();
    colours_ = ColourPolicy::Choose(terminfo, environment_, options.terminal_palette);
    look_.emplace(entry, colours_);
    // Under the line-drawing set a terminal of an East Asian locale may draw
    // the lines two columns wide with the cursor moved by one (xterm does),
    // which no probe can tell.
    const bool wide_by_locale = !entry.Utf8() && environment_.EastAsianLocale();
    if (options.ascii) {
      look_->SetGlyphs(cells::Glyphs::kAscii);
    } else if (wide_by_locale) {
      look_->SetGlyphs(cells::Glyphs::kOneColumn);
    }
    writer_.emplace(StringsOf(entry, colours_), pc::kScreenRows, pc::kScreenColumns, terminal_.bytes.Output());
    cells_.resize(static_cast<std::size_t>(pc::kScreenRows * pc::kScreenColumns));
    modes_ = ModesOf(entry, environment_, options.mouse);
    // Undone on every way out before they are made: the restore, and around
    // a stop by Ctrl-Z.
    terminal_.session.ProtectModes(modes_.HandBack(), modes_.ShapeBack(), modes_.Off(), modes_.On());
    terminal_.signals.SetAnswers(true);  // until a request goes unanswered
    // The user's cursor shape is asked for before it is changed.
    terminal_.bytes.Write(modes_.ask_shape + modes_.On());
    // How wide the line drawing is, asked before the first frame (the request
    // after the probe is the frame's own), and again after every stop.
    if (!options.ascii && !wide_by_locale) probe_ = WidthProbe::Bytes(entry);
    Probe();
    if (!modes_.ask_shape.empty()) input_.ExpectCursorStyle();
  } catch (...) {
    HandBack();
    terminal_.session.ReleaseSignals();
    throw;
  }
  terminal_.session.ReleaseSignals();
}

void TerminalBackend::Probe() {
  if (probe_.empty()) return;
  input_.ExpectReport(true);
  probe_asked_at_ = terminal_.bytes.Now();
  probing_ = flow_.Ask(probe_);
  terminal_.bytes.Output().Overdrawn();
  if (!probing_) input_.ExpectReport(false);
}

void TerminalBackend::HandBack() {
  terminal_.session.RemoveHandlers();
  if (terminal_.session.Opened()) {
    // The modes off first, then the last question: every mouse report sent
    // before the terminal read them comes before its answer, and is dropped
    // with what else is read up to it, rather than left to the shell. Curses
    // then writes its own part (cnorm, rmcup), and the device the shape
    // after it: each once.
    const std::string hand_back = modes_.HandBack();
    if (!hand_back.empty()) {
      terminal_.bytes.Write(hand_back);
      flow_.AwaitLastAnswer(input_);
    }
  }
  terminal_.session.Close();
}

TerminalBackend::~TerminalBackend() {
  // With every signal held, so that no handler runs half-way through;
  // signals that came meanwhile act after, on a terminal handed back.
  terminal_.session.HoldSignals(true);
  HandBack();
  terminal_.session.ReleaseSignals();
}

void TerminalBackend::ReadInput(std::vector<pc::Event>& out) {
  const InputPump::Taken taken = input_.Read(out);
  if (taken.report) TakeReport(*taken.report);
  // The user's own shape, to be given back on every way out; an answer to a
  // later question says none will come.
  if (!modes_.shape_known && (taken.cursor_style || taken.answers > 0 || !flow_.Answers())) {
    modes_.ShapeReported(taken.cursor_style);
    terminal_.session.ProtectModes(modes_.HandBack(), modes_.ShapeBack(), modes_.Off(), modes_.On());
    if (drawn_cursor_visible_) terminal_.bytes.Write(modes_.Shape());
  }
  flow_.Answered(taken.answers);
  if (taken.paste_quiet) {
    // An answer already due does as well as a new one: it comes after
    // everything the terminal sent before it.
    if (flow_.Answers() && !flow_.Awaiting()) flow_.Ask();
    input_.AskedInPaste();
  }
  // The probe's request is the last one asked: an answer ends it.
  if (probing_ && taken.answers > 0) EndProbe();
  EndProbeAtBound();
  // The terminal has gone away.
  if (taken.gone) terminal_.signals.NoteEnd(pc::EndReason::TerminalClosed);
  // An answer that came after the first frame (over a slow line, or after
  // the notice of a terminal too small) redraws the screen in the new glyphs.
  if (look_changed_ && !notice_.Shown()) {
    look_changed_ = false;
    Redraw(true);
  }
}

void TerminalBackend::TakeReport(const CursorReport& report) {
  const std::optional<bool> two_columns = WidthProbe::TwoColumns(report);
  if (!two_columns || look_->Glyphs() == cells::Glyphs::kAscii) return;
  const cells::Glyphs glyphs = *two_columns ? cells::Glyphs::kOneColumn : cells::Glyphs::kAll;
  if (glyphs == look_->Glyphs()) return;
  look_->SetGlyphs(glyphs);
  look_changed_ = drawn_;
}

void TerminalBackend::EndProbe() {
  probing_ = false;
  input_.ExpectReport(false);
}

void TerminalBackend::EndProbeAtBound() {
  // Given up: one column, as the terminal would draw it.
  if (probing_ && terminal_.bytes.Now() - probe_asked_at_ >= FrameFlow::kAnswerWait) EndProbe();
}

void TerminalBackend::Poll(std::vector<pc::Event>& out) {
  // Called at every check point: a new size is taken at once, and the
  // wake-up pipe drained with it.
  if (terminal_.signals.Resized()) {
    TakeWakeups();
    out.push_back(pc::Event::Resized());
  }
  if (terminal_.signals.EndRequest() != pc::EndReason::None && !end_told_) {
    out.push_back(pc::Event::EndBy(terminal_.signals.EndRequest()));
    end_told_ = true;
  }
  // Check points come a few hundred nanoseconds apart in a busy loop (a long
  // file has one a record): the terminal is asked at most once a millisecond,
  // and at once after a wait.
  const pc::Nanos now = terminal_.bytes.CoarseNow();
  if (!poll_due_ && now - last_poll_ < kPollInterval) return;
  poll_due_ = false;
  last_poll_ = now;
  // While the screen is too small to show, keys are held: none may act
  // unseen, but F3, which loses nothing, acts at once. A hangup still ends the
  // program, since a program that is not the session leader may get no SIGHUP
  // for it.
  if (notice_.Shown()) {
    const InputState input = terminal_.bytes.LookAtInput(0, false);
    if (input.hung_up || input.invalid) terminal_.signals.NoteEnd(pc::EndReason::TerminalClosed);
    TakeWhileTooSmall(out);
    return;
  }
  // Keys may have been read already while a frame waited for the answer;
  // the rest go straight out, with no copy of a flood of them between.
  out.insert(out.end(), decoded_.begin(), decoded_.end());
  decoded_.clear();
  ReadInput(out);
}

void TerminalBackend::TakeWhileTooSmall(std::vector<pc::Event>& out) {
  // F3 goes out at once, read before the notice came up or now.
  const auto held = std::stable_partition(decoded_.begin(), decoded_.end(),
                                          [](const pc::Event& event) { return !notices::ActsWhileTooSmall(event); });
  out.insert(out.end(), held, decoded_.end());
  decoded_.erase(held, decoded_.end());
  std::vector<pc::Event> arrived;
  ReadInput(arrived);
  for (const pc::Event& event : arrived) {
    if (notices::ActsWhileTooSmall(event)) {
      out.push_back(event);
    } else if (event.kind != pc::Event::Kind::Click && decoded_.size() < kMostHeldEvents) {
      // A click was made on the notice, not on the screen: dropped.
      decoded_.push_back(event);
    }
  }
}

std::optional<pc::Nanos> TerminalBackend::FirstScreenWait() {
  if (!probing_ || drawn_) return std::nullopt;
  return WidthProbe::kFirstScreenWait - (terminal_.bytes.Now() - probe_asked_at_);
}

bool TerminalBackend::ReadyForFrame() {
  // The answer is looked for here too: with interrupts off, no one polls.
  if (flow_.Awaiting() && !notice_.Shown()) ReadInput(decoded_);
  const bool ready = flow_.Ready(idle_);
  EndProbeAtBound();
  // The first screen waits for the probe only briefly: a terminal that
  // answers nothing shows it all the same, and a late answer redraws it.
  const std::optional<pc::Nanos> first = FirstScreenWait();
  return ready || (first && *first <= 0);
}

void TerminalBackend::TakeWakeups() {
  if (terminal_.signals.TakeWakeups()) {
    terminal_.screen.TakeSize();
    // After a stop the terminal may be another one (a multiplexer attached
    // elsewhere), and the probe's answer may have been taken by the stop.
    if (terminal_.signals.TakeResumed()) {
      // The stop may have dropped the answer on the cursor's shape too.
      if (!modes_.shape_known && !modes_.ask_shape.empty()) {
        terminal_.bytes.Write(modes_.ask_shape);
        input_.ExpectCursorStyle();
      }
      Probe();
      notice_.Overdrawn();  // the probe's line and blank, where the notice stands
    }
    Redraw(true);
  }
}

void TerminalBackend::Wait() {
  // The program has drawn what it draws for now: a frame held for the screen
  // to settle goes at once.
  idle_ = true;
  TakeWakeups();
  if (terminal_.signals.EndRequest() != pc::EndReason::None) return;
  int timeout = flow_.Settling() ? 0 : -1;
  const auto wake_after = [&timeout](std::optional<pc::Nanos> left) {
    if (!left) return;
    const int ms = *left > 0 ? static_cast<int>(*left / 1'000'000) + 1 : 0;
    timeout = timeout < 0 ? ms : std::min(timeout, ms);
  };
  wake_after(input_.EscapeDue());
  // A frame held for an answer that may never come goes out at the bound.
  wake_after(flow_.HeldFor());
  wake_after(FirstScreenWait());
  terminal_.bytes.Wait(true, timeout);
  poll_due_ = true;
  TakeWakeups();
}

bool TerminalBackend::Redraw(bool everything) {
  if (terminal_.screen.Rows() < pc::kScreenRows || terminal_.screen.Columns() < pc::kScreenColumns) {
    notice_.Show(terminal_.screen, *writer_);
    // The frame after the notice shows the cursor again where it is shown.
    drawn_cursor_visible_ = false;
    return true;
  }
  if (notice_.Lift()) everything = true;
  if (everything) look_changed_ = false;
  if (everything) writer_->Forget();
  for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i] = look_->Of(shown_[2 * i], shown_[2 * i + 1], monochrome_);
  bool sent = cursor_visible_ != drawn_cursor_visible_;
  if (sent) {
    terminal_.screen.ShowCursor(cursor_visible_);
    drawn_cursor_visible_ = cursor_visible_;
  }
  // Curses shows the cursor with xterm's cnorm, which stops its blinking.
  const std::string lead = sent && cursor_visible_ ? modes_.Shape() : std::string();
  // Shown or hidden, the cursor stands where the PC keeps it: braille
  // displays and screen readers follow it either way. A hidden one moves
  // through every repaint pass; its move alone asks the terminal nothing,
  // so that no answer comes between the pieces of a key split on the line.
  const cells::SentFrame frame = writer_->Show(cells_, cursor_row_ - 1, cursor_column_ - 1, lead);
  frame_bytes_ = frame.bytes;
  drawn_ = true;
  return sent || frame.cells || (cursor_visible_ && frame.cursor_bytes > 0);
}

void TerminalBackend::Present(const pc::ScreenImage& image) {
  std::memcpy(shown_.data(), image.cells, shown_.size());
  monochrome_ = image.monochrome;
  cursor_row_ = image.cursor_row;
  cursor_column_ = image.cursor_column;
  cursor_visible_ = image.cursor_visible;
  const bool sent = Redraw(false);
  flow_.Sent(sent && !notice_.Shown(), frame_bytes_);
  idle_ = false;
}

}  // namespace host::terminal
