#pragma once
// The signals of a live terminal. Requests to end (taken by the main's
// posix::EndRequests) and a new size (SIGWINCH) are noted and wake a blocking
// wait through a pipe; a stop (SIGTSTP) undoes the program's own modes first,
// and takes what the terminal sent before that from the input, up to its
// answer. Every other signal whose default ends the process first hands the
// terminal back, with async-signal-safe calls only, then ends it as it would
// have, with the terminal's answers still due read first, as at a stop. One
// terminal at a time: the handlers share one state.

#include <signal.h>

#include <cstdint>
#include <string_view>

#include "host/posix/end_requests.h"

namespace host::terminal::signals {

// Primary device attributes: every terminal of the VT100 line answers it with
// CSI ? ... c, once it has read everything sent before it.
inline constexpr std::string_view kAskForAnswer = "\x1b[c";
// How long an answer is waited for.
inline constexpr std::int64_t kAnswerWaitNs = 2'000'000'000;

// Every signal the handlers take: blocked while they are put in.
sigset_t Taken();
// A terminal has the handlers.
bool Live();

// Notes the modes of the terminal on `in_fd`, makes the wake-up pipe and puts
// in the handlers, on a stack of their own so that a stack overflow can still
// restore the terminal; `ends` takes the requests to end. std::runtime_error
// when there is no pipe.
void Install(int in_fd, int out_fd, posix::EndRequests& ends);
// Adds to what a fatal signal writes to `out_fd` before the modes are put
// back, after the hand-back: what curses writes on the normal way out.
void AppendRestore(std::string_view control);
// What a fatal signal writes first: the program's own hand-back (its modes
// undone, the terminal's own colours, a clear screen); and `after`, written
// after curses's part on every way out (the user's cursor shape). Set again
// when they change; no signal finds them half copied.
void SetHandBack(std::string_view hand_back, std::string_view after);
// Around a stop by Ctrl-Z, where curses takes it: `before` is written, curses
// hands the terminal back and the process stops; once it goes on and curses
// has the terminal again, `after` is written and the screen is drawn anew,
// as after a new size. Called again, it changes the two strings only.
void WrapStop(std::string_view before, std::string_view after);
// Whether the terminal answers kAskForAnswer, as far as is known, and whether
// an answer is still to come. A stop asks once more after the modes are
// undone, and drops the input up to every answer due, so that no mouse
// report nor answer reaches the shell; what it took is no longer to come.
// The answer still to come is due by `by` (CLOCK_MONOTONIC, in ns): a
// stop waits for it no longer. A stop or a fatal signal that finds the
// terminal quiet past the bound takes it to answer nothing.
void SetAnswers(bool answers);
bool Answers();
void SetAwaiting(bool awaiting);
bool Awaiting();
void SetAnswerDue(std::int64_t by);
// The process went on after a stop since the last call.
bool TakeResumed();
// The default actions again, and the requests to end released.
void RemoveHandlers();
// What follows curses's restore written, the terminal's modes put back and
// the pipe closed. The rest of the prepared restore is the fatal path's: on
// the normal way out the backend and curses have written it, once.
void RestoreAndClose();

// The read end of the wake-up pipe, readable once a noted signal has come.
int WakeFd();
void DrainWakeups();
// A new size came since the last TakeResize.
bool Resized();
bool TakeResize();

}  // namespace host::terminal::signals
