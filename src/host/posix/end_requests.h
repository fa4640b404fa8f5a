#pragma once
// Requests to end from outside: SIGINT, SIGTERM and SIGHUP. The main makes
// one object and hands it to the screen, which takes the requests while it
// runs, so that the program ends at its next check point, as by F3; or to a
// save without a screen, which holds them. Until either, they end the process
// as they always would.

#include <csignal>

#include "pc/backend.h"

namespace host::posix {

class EndRequests {
 public:
  // Takes nothing yet. One object at a time: the handler has one state.
  EndRequests();
  ~EndRequests();
  EndRequests(const EndRequests&) = delete;
  EndRequests& operator=(const EndRequests&) = delete;

  // From now on a request is noted, and a byte written to `wake_fd` (-1:
  // none) wakes a wait. Called with the three signals blocked; a handler
  // runs with every signal blocked, on the alternate stack where one stands.
  void Take(int wake_fd);
  // The default actions again; but once a request has come, the others are
  // ignored, so that the program ends by the first.
  void Release();
  // A save that must not be cut short: the requests wait from now on until
  // the process ends by itself.
  void Hold();

  // The first request, None while none has come.
  pc::EndReason Reason() const;
  // An end that came another way (the terminal gone), unless one came first.
  void Note(pc::EndReason reason);
};

// The signal each reason stands for, to end the process by.
int SignalOf(pc::EndReason reason);

}  // namespace host::posix
