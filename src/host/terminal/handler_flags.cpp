/*
 * Forwards to free functions in signals and keeps no flag in the object, so all HandlerFlags share
 * one state.
 */
#include "host/terminal/handler_flags.h"

#include "host/terminal/terminal_signals.h"

namespace host::terminal {

bool HandlerFlags::Resized() { return signals::Resized(); }

bool HandlerFlags::TakeWakeups() {
  signals::DrainWakeups();
  // Taken after the drain: in the other order, a resize landing between would lose its wakeup.
  return signals::TakeResize();
}

void HandlerFlags::SetAnswers(bool answers) { signals::SetAnswers(answers); }

bool HandlerFlags::Answers() { return signals::Answers(); }

void HandlerFlags::SetAwaiting(bool awaiting) { signals::SetAwaiting(awaiting); }

bool HandlerFlags::Awaiting() { return signals::Awaiting(); }

void HandlerFlags::SetAnswerDue(pc::Nanos by) { signals::SetAnswerDue(by); }

bool HandlerFlags::TakeResumed() { return signals::TakeResumed(); }

}  // namespace host::terminal
