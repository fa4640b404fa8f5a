#pragma once
// A name a save has made that is not yet the file it saves (a new file's
// temporary name, a new file under its own name until it is whole, a backup
// named for a moment): a signal that ends the process takes it away first,
// so that nothing is left behind. The ending signals (INT, TERM, HUP) wait
// for a save; every other one that ends the process is meant here. One name
// at a time: the handler has one state.

#include <signal.h>

#include <string>

namespace host::posix::leftover {

// Blocks the signals that would end the process while a name is made and
// noted (or made and removed), so that none comes between the two, or while
// a file is rewritten in place; the mask as it was afterwards.
class Hold {
 public:
  Hold();
  ~Hold();
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  sigset_t before_;
};

// From now on a signal that ends the process removes `name` of the folder
// `dir` first, while it still names the file `fd`. Where such a signal has
// no handler, one is put in until Forget; a handler already there (the
// terminal's) ends by EndBySignal, which removes it too.
void Note(int dir, const std::string& name, int fd);
// The name is the file's own now, or gone: nothing to remove.
void Forget();
// Removes the noted name, if any. Async-signal-safe.
void RemoveNow();

}  // namespace host::posix::leftover
