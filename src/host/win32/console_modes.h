#pragma once
// The modes the program makes on the console: the input's, for keys and
// clicks, and its own buffer's, for virtual-terminal output where the
// console really obeys it.

#include <windows.h>

#include "host/win32/console_api.h"

namespace host::win32 {

// The input mode while the program runs, made from the user's: key events
// with no line editing, no echo and no sequences for keys; Ctrl-C stays a
// request to end. With `mouse`, mouse events and quick edit off, since with
// it on a click selects text; without, quick edit stays as the user set it.
DWORD InputModeOf(DWORD user_mode, bool mouse);

// Turns virtual-terminal output on in `buffer`, which is not shown yet:
// false, with the mode put back to plain output, where the console does not
// draw the sequences.
bool TakeVirtualTerminal(ConsoleApi& console, HANDLE buffer);

}  // namespace host::win32
