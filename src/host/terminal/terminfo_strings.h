#pragma once
// The terminal's control strings as they are written: from its terminfo
// entry, without the padding that terminfo gives the terminals of old.

#include <string>
#include <string_view>

#include "host/cells/frame_writer.h"
#include "host/terminal/colour_policy.h"
#include "host/terminal/terminfo_entry.h"

namespace host::terminal {

// `control` without its padding delays ($<5>, $<2*/>), which tputs would
// have turned into a wait and which would otherwise be printed.
std::string WithoutPadding(std::string_view control);

// A capability's string as it is written, or nothing.
std::string Control(TerminfoEntry& terminal, const char* name);

// What the frame writer writes with; the colours as `colours` sends them.
cells::TerminalStrings StringsOf(TerminfoEntry& terminal, const ColourPolicy& colours);

}  // namespace host::terminal
