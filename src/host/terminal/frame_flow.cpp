#include "host/terminal/frame_flow.h"

#include <string>

namespace host::terminal {

void FrameFlow::Answered(int answers) {
  if (answers <= 0) return;
  terminal_.SetAwaiting(false);
  answers_ = true;
  terminal_.SetAnswers(true);
}

bool FrameFlow::Ready() {
  if (!terminal_.Awaiting()) return true;
  if (terminal_.Now() - asked_at_ >= kAnswerWait) {
    terminal_.SetAwaiting(false);
    answers_ = false;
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
  if (changed && answers_ && !terminal_.Awaiting()) Ask();
}

std::optional<pc::Nanos> FrameFlow::HeldFor() {
  if (!held_ || !terminal_.Awaiting()) return std::nullopt;
  return kAnswerWait - (terminal_.Now() - asked_at_);
}

bool FrameFlow::Ask(std::string_view ahead) {
  // Noted before it is asked: a stop that comes between takes this answer too.
  const bool before = terminal_.Awaiting();
  terminal_.SetAwaiting(true);
  asked_at_ = terminal_.Now();
  if (!terminal_.Write(std::string(ahead) + std::string(signals::kAskForAnswer))) {
    // A terminal gone answers nothing; the hangup ends the program.
    terminal_.SetAwaiting(before);
    return false;
  }
  return true;
}

void FrameFlow::AwaitLastAnswer(InputPump& input) {
  if (!answers_) return;  // a terminal that gives no answer is not waited for
  const int due = terminal_.Awaiting() ? 2 : 1;
  if (!Ask()) return;
  if (input.DropUntilAnswers(due, asked_at_ + kAnswerWait) <= 0) terminal_.SetAwaiting(false);
}

}  // namespace host::terminal
