#pragma once
// The terminal as the backend has it, one face for each concern: taken and
// handed back, its bytes, its terminfo entry, curses's screen for the notice,
// and the signals' flags. The real one is a LiveTerminal; the tests have a
// fake made of a small one for each.

#include <concepts>

#include "host/terminal/notice_screen.h"
#include "host/terminal/signal_flags.h"
#include "host/terminal/terminal_bytes.h"
#include "host/terminal/terminal_session.h"
#include "host/terminal/terminfo_entry.h"

namespace host::terminal {

struct TerminalDevice {
  // Not explicit: a terminal is all its faces at once.
  template <typename All>
    requires std::derived_from<All, TerminalSession> && std::derived_from<All, TerminalBytes> &&
             std::derived_from<All, TerminfoEntry> && std::derived_from<All, NoticeScreen> &&
             std::derived_from<All, SignalFlags>
  TerminalDevice(All& all) : session(all), bytes(all), terminfo(all), screen(all), signals(all) {}
  TerminalDevice(TerminalSession& session_face, TerminalBytes& bytes_face, TerminfoEntry& terminfo_face,
                 NoticeScreen& screen_face, SignalFlags& signals_face)
      : session(session_face), bytes(bytes_face), terminfo(terminfo_face), screen(screen_face),
        signals(signals_face) {}

  TerminalSession& session;
  TerminalBytes& bytes;
  TerminfoEntry& terminfo;
  NoticeScreen& screen;
  SignalFlags& signals;
};

}  // namespace host::terminal
