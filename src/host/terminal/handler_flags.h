#pragma once
// The signals' flags as the live terminal's handlers keep them, and the
// requests to end as the main takes them.

#include "host/posix/end_requests.h"
#include "host/terminal/signal_flags.h"

namespace host::terminal {

class HandlerFlags : public SignalFlags {
 public:
  explicit HandlerFlags(posix::EndRequests& ends) : ends_(ends) {}

  pc::EndReason EndRequest() override { return ends_.Reason(); }
  void NoteEnd(pc::EndReason reason) override { ends_.Note(reason); }
  bool Resized() override;
  bool TakeWakeups() override;
  void SetAnswers(bool answers) override;
  bool Answers() override;
  void SetAwaiting(bool awaiting) override;
  bool Awaiting() override;
  // On CLOCK_MONOTONIC, as the handlers read it.
  void SetAnswerDue(pc::Nanos by) override;
  bool TakeResumed() override;

 private:
  posix::EndRequests& ends_;
};

}  // namespace host::terminal
