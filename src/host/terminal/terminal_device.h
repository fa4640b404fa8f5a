#pragma once
// The terminal as the backend has it, one face for each concern: taken and
// handed back, its bytes, its terminfo entry, curses's screen for the notice,
// and the signals' flags. The real one is CursesTerminal, which is all five;
// the tests have a fake made of five small ones.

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

  TerminalSession& session;
  TerminalBytes& bytes;
  TerminfoEntry& terminfo;
  NoticeScreen& screen;
  SignalFlags& signals;
};

}  // namespace host::terminal
