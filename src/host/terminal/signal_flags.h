#pragma once
// What the signal handlers note for the program, and what they must know of
// the terminal's answers when a stop or a fatal signal comes.

#include "pc/backend.h"
#include "pc/clock.h"

namespace host::terminal {

class SignalFlags {
 public:
  SignalFlags() = default;
  SignalFlags(const SignalFlags&) = delete;
  SignalFlags& operator=(const SignalFlags&) = delete;
  virtual ~SignalFlags() = default;

  // The requests noted: None or the first reason to end; a new size came
  // (TakeWakeups takes it, and wakes no longer for what came).
  virtual pc::EndReason EndRequest() = 0;
  // An end for `reason` (the terminal gone), unless one came first.
  virtual void NoteEnd(pc::EndReason reason) = 0;
  virtual bool Resized() = 0;
  virtual bool TakeWakeups() = 0;
  // Whether the terminal answers, whether an answer is due and by when (on
  // the terminal's Now). A stop takes the answer, and may find the terminal
  // answers nothing: both are read back.
  virtual void SetAnswers(bool answers) = 0;
  virtual bool Answers() = 0;
  virtual void SetAwaiting(bool awaiting) = 0;
  virtual bool Awaiting() = 0;
  virtual void SetAnswerDue(pc::Nanos by) = 0;
  // The process went on after a stop since the last call: the terminal may
  // be another one.
  virtual bool TakeResumed() = 0;
};

}  // namespace host::terminal
