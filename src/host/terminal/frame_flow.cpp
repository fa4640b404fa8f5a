#include "host/terminal/frame_flow.h"

#include <algorithm>
#include <string>

namespace host::terminal {

namespace {
// Fewer bytes than this before a request say more of the link's delay than
// of its pace.
constexpr std::size_t kFairSample = 256;
}  // namespace

void FrameFlow::Answered(int answers) {
  if (answers <= 0) return;
  if (signals_.Awaiting() && asked_after_ >= kFairSample) {
    const pc::Nanos took = std::max<pc::Nanos>(terminal_.Now() - asked_at_, 1);
    slow_ = static_cast<double>(asked_after_) * 1e9 / static_cast<double>(took) < kSlowLink;
  }
  signals_.SetAwaiting(false);
  signals_.SetAnswers(true);
}

bool FrameFlow::Ready(bool idle) {
  // The clock is read only where a frame may be held: most frames are not.
  if (signals_.Awaiting()) {
    if (terminal_.Now() - asked_at_ < kAnswerWait) {
      held_ = true;
      return false;
    }
    signals_.SetAwaiting(false);
    signals_.SetAnswers(false);
  }
  if (slow_ && !idle) {
    const pc::Nanos now = terminal_.Now();
    if (!settling_) settling_since_ = now;
    settling_ = true;
    if (now - settling_since_ < kSettleWait) {
      held_ = true;
      return false;
    }
  }
  return true;
}

void FrameFlow::Sent(bool changed, std::size_t bytes) {
  held_ = false;
  settling_ = false;
  // A frame that changed nothing needs no answer: asking would wake the
  // program for nothing.
  if (changed && signals_.Answers() && !signals_.Awaiting() && Ask()) asked_after_ = bytes;
}

std::optional<pc::Nanos> FrameFlow::HeldFor() {
  if (!held_) return std::nullopt;
  if (signals_.Awaiting()) return kAnswerWait - (terminal_.Now() - asked_at_);
  if (settling_) return kSettleWait - (terminal_.Now() - settling_since_);
  return std::nullopt;
}

bool FrameFlow::Settling() { return held_ && settling_ && !signals_.Awaiting(); }

bool FrameFlow::Ask(std::string_view ahead) {
  const bool wait = signals_.Answers();
  // Noted before it is asked: a stop that comes between takes this answer too.
  const bool before = signals_.Awaiting();
  const pc::Nanos asked_before = asked_at_;
  if (wait) {
    asked_after_ = 0;
    asked_at_ = terminal_.Now();
    signals_.SetAnswerDue(asked_at_ + kAnswerWait);
    signals_.SetAwaiting(true);
  }
  if (!terminal_.Write(std::string(ahead) + std::string(signals::kAskForAnswer))) {
    // A terminal gone answers nothing; the hangup ends the program.
    if (wait) {
      asked_at_ = asked_before;
      signals_.SetAnswerDue(asked_at_ + kAnswerWait);
      signals_.SetAwaiting(before);
    }
    return false;
  }
  return true;
}

void FrameFlow::AwaitLastAnswer(InputPump& input) {
  if (!signals_.Answers()) return;  // a terminal that gives no answer is not waited for
  const bool outstanding = signals_.Awaiting();
  const pc::Nanos outstanding_by = asked_at_ + kAnswerWait;
  if (!Ask()) return;
  int due = outstanding ? 2 : 1;
  if (outstanding) {
    due = input.DropUntilAnswers(due, outstanding_by);
    if (due == 2) return;  // quiet past the bound: nothing more is coming
  }
  if (due > 0) due = input.DropUntilAnswers(due, asked_at_ + kAnswerWait);
  if (due <= 0) signals_.SetAwaiting(false);
}

}  // namespace host::terminal
