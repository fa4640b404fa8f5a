#pragma once
// The process's own dealings with the system: the standard streams and
// signals it starts with, and its end by a signal.

#include <string>
#include <string_view>

#include "pc/file_system.h"

namespace host::posix {

// A standard stream closed at the start is held by /dev/null, opened for
// reading only, or where that cannot be opened by the read end of an empty
// pipe: no file the program opens takes its number (so no message can land
// in VCRAFT.CFG), and writing to it still fails as before.
void HoldStandardStreams();

// A file-size limit (ulimit -f) makes a write fail with an error instead of
// killing the program, perhaps with the terminal still raw.
void IgnoreFileSizeLimit();

// Why a file or a pipe could not be had: the system's words, and the limit
// where it is the cause.
std::string OpenFailure(int error);

// A pipe whose ends are closed on exec and never wait; 0 or an errno value.
// Without pipe2 the flags are set one call after the pipe is made, so it is
// made before any other thread could start a program meanwhile.
int OpenPipe(int ends[2]);

// Writes `text` to standard error as it stands.
void WriteStandardError(std::string_view text);

// Writes `text` to standard output and flushes it; a write that fails says
// why, with the step Write.
pc::FileStatus WriteStandardOutput(std::string_view text);

// Ends the process by `signal` with its default action, so that the parent
// sees how it ended, once a name a save made is removed (leftover_name.h).
// Async-signal-safe. Returns only for a signal whose
// default does not end the process.
void EndBySignal(int signal);

// Puts `handler` in for `signal` (SIG_DFL too): it runs on the alternate
// stack with every signal blocked, so that none comes between it and what it
// restores; `restart` lets a call it interrupts go on.
void HandleSignal(int signal, void (*handler)(int), bool restart);

}  // namespace host::posix
