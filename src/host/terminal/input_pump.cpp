#include "host/terminal/input_pump.h"

#include <algorithm>
#include <string_view>

#include "host/terminal/terminal_signals.h"

namespace host::terminal {

namespace {
// How long a paste with no end mark, or what may be an answer, waits at
// most: as long as an answer is waited for.
constexpr pc::Nanos kAnswerBound = signals::kAnswerWaitNs;
}  // namespace

pc::Nanos InputPump::EscapeWait() {
  // An ESC, then a pause longer than ESCDELAY, then the rest of the answer
  // due: over a slow link the pause falls anywhere, right after the ESC too.
  const bool due = signals_.Awaiting() || (style_due_by_ && terminal_.Now() < *style_due_by_);
  if (due && decoder_.PendingMayBeAnswer()) return std::max(escape_wait_, kAnswerBound);
  return escape_wait_;
}

void InputPump::ExpectCursorStyle() { style_due_by_ = terminal_.Now() + kAnswerBound; }

InputPump::Taken InputPump::Read(std::vector<pc::Event>& out) {
  Taken taken;
  // Bounded per call, so that a flood of pasted text cannot starve the program.
  char buffer[4096];
  for (int reads = 0; reads < 4; ++reads) {
    const InputState input = terminal_.LookAtInput(0, true);
    if (input.failed || (!input.readable && !input.hung_up)) break;
    const long n = terminal_.Read(buffer, sizeof buffer);
    if (n < 0) continue;
    if (n == 0) {
      taken.gone = true;
      break;
    }
    decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), out);
    last_input_ = terminal_.Now();
    const int answers = decoder_.TakeAnswers();
    taken.answers += answers;
    if (auto report = decoder_.TakeReport()) taken.report = report;
    if (auto style = decoder_.TakeCursorStyle()) taken.cursor_style = style;
    if (answers > 0 || taken.cursor_style) style_due_by_.reset();
  }
  const pc::Nanos quiet = terminal_.Now() - last_input_;
  if (decoder_.Pending() && quiet >= EscapeWait()) decoder_.Timeout(out);
  // A paste whose end mark has not come by a quiet moment: the terminal is
  // asked, and its answer ends the paste unless the end mark comes first. One
  // that never answers ends it at the bound.
  if (decoder_.PasteOpen()) {
    if (quiet >= kAnswerBound) {
      decoder_.EndPaste();
    } else if (quiet >= escape_wait_ && !decoder_.PasteAsked()) {
      taken.paste_quiet = true;
    }
  }
  return taken;
}

std::optional<pc::Nanos> InputPump::EscapeDue() {
  std::optional<pc::Nanos> due;
  const pc::Nanos quiet = terminal_.Now() - last_input_;
  if (decoder_.Pending()) due = EscapeWait() - quiet;
  if (decoder_.PasteOpen()) {
    const pc::Nanos paste = (decoder_.PasteAsked() ? kAnswerBound : escape_wait_) - quiet;
    due = due ? std::min(*due, paste) : paste;
  }
  return due;
}

int InputPump::DropUntilAnswers(int answers, pc::Nanos deadline) {
  std::vector<pc::Event> dropped;  // the program has ended: keys typed now are not for it
  while (answers > 0) {
    const pc::Nanos left = deadline - terminal_.Now();
    if (left <= 0) return answers;
    const InputState input = terminal_.LookAtInput(static_cast<int>(left / 1'000'000) + 1, true);
    if (input.failed) return answers;
    if ((input.hung_up || input.invalid) && !input.readable) return answers;
    if (!input.readable) continue;
    char buffer[256];
    const long n = terminal_.Read(buffer, sizeof buffer);
    if (n < 0) continue;
    if (n == 0) return answers;
    decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), dropped);
    answers -= decoder_.TakeAnswers();
  }
  return answers;
}

}  // namespace host::terminal
