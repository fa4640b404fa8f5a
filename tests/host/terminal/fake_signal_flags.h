#pragma once
// The signals' flags as a test sets them, and a stop's handler as it leaves
// them.

#include "host/terminal/signal_flags.h"

namespace testing_support {

class FakeSignalFlags : public host::terminal::SignalFlags {
 public:
  pc::EndReason end = pc::EndReason::None;
  bool resized = false;
  bool awaiting = false;
  bool stop_answers = false;  // what a stop would know of the answers
  pc::Nanos answer_due = 0;
  bool resumed = false;
  // As a stop's handler leaves things once the process goes on: no answer
  // due (taken, or with `silent` found not to come), a new size to take.
  void Resume(bool silent = false) {
    awaiting = false;
    if (silent) stop_answers = false;
    resumed = true;
    resized = true;
  }

  pc::EndReason EndRequest() override { return end; }
  void NoteEnd(pc::EndReason reason) override {
    if (end == pc::EndReason::None) end = reason;
  }
  bool Resized() override { return resized; }
  bool TakeWakeups() override { return Took(resized); }
  void SetAnswers(bool value) override { stop_answers = value; }
  bool Answers() override { return stop_answers; }
  void SetAwaiting(bool value) override { awaiting = value; }
  bool Awaiting() override { return awaiting; }
  void SetAnswerDue(pc::Nanos by) override { answer_due = by; }
  bool TakeResumed() override { return Took(resumed); }

 private:
  static bool Took(bool& flag) {
    const bool was = flag;
    flag = false;
    return was;
  }
};

}  // namespace testing_support
