#include "host/terminal/frame_flow.h"

#include <string>

namespace host::terminal {

void FrameFlow::Answered(int answers) {
  if (answers <= 0) return;
  terminal_.SetAwaiting(false);
  terminal_.SetAnswers(true);
}

bool FrameFlow::Ready() {
  if (!terminal_.Awaiting()) return true;
  if (terminal_.Now() - asked_at_ >= kAnswerWait) {
    terminal_.SetAwaiting(false);
    terminal_.SetAnswers(false);
    return true;
  }
  held_ = true;
  return false;
}

void FrameFlow::Sent(bool changed) {
  held_ = false;
  // A frame that changed nothing needs no answer: asking would wake the
  // program for nothing.
  if (changed && terminal_.Answers() && !terminal_.Awaiting()) Ask();
}

std::optional<pc::Nanos> FrameFlow::HeldFor() {
  if (!held_ || !terminal_.Awaiting()) return std::nullopt;
  return kAnswerWait - (terminal_.Now() - asked_at_);
}

bool FrameFlow::Ask(std::string_view ahead) {
  const bool wait = terminal_.Answers();
  // Noted before it is asked: a stop that comes between takes this answer too.
  const bool before = terminal_.Awaiting();
  const pc::Nanos asked_before = asked_at_;
  if (wait) {
    asked_at_ = terminal_.Now();
    terminal_.SetAnswerDue(asked_at_ + kAnswerWait);
    terminal_.SetAwaiting(true);
  }
  if (!terminal_.Write(std::string(ahead) + std::string(signals::kAskForAnswer))) {
    // A terminal gone answers nothing; the hangup ends the program.
    if (wait) {
      asked_at_ = asked_before;
      terminal_.SetAnswerDue(asked_at_ + kAnswerWait);
      terminal_.SetAwaiting(before);
    }
    return false;
  }
  return true;
}

void FrameFlow::AwaitLastAnswer(InputPump& input) {
  if (!terminal_.Answers()) return;  // a terminal that gives no answer is not waited for
  const bool outstanding = terminal_.Awaiting();
  const pc::Nanos outstanding_by = asked_at_ + kAnswerWait;
  if (!Ask()) return;
  int due = outstanding ? 2 : 1;
  if (outstanding) {
    due = input.DropUntilAnswers(due, outstanding_by);
    if (due == 2) return;  // quiet past the bound: nothing more is coming
  }
  if (due > 0) due = input.DropUntilAnswers(due, asked_at_ + kAnswerWait);
  if (due <= 0) terminal_.SetAwaiting(false);
}

}  // namespace host::terminal
