#include "host/terminal/colour_policy.h"

#include <algorithm>

#include "host/terminal/cell_style.h"

namespace host::terminal {

ColourPolicy ColourPolicy::Choose(const TerminfoColours& terminfo, const TerminalEnvironment& environment,
                                  bool terminal_palette) {
  if (terminfo.colours <= 0) return ColourPolicy();
  const int colours = terminfo.colours >= 16 ? 16 : 8;
  if (terminal_palette || terminfo.colours < 256) return ColourPolicy(Kind::kOwn, colours);
  if (terminfo.rgb_flag && terminfo.colours >= 0x1000000) return ColourPolicy(Kind::kTerminfoDirect, colours);
  // GNOME Terminal, kitty, WezTerm, Alacritty, Windows Terminal and iTerm2
  // announce direct colour that terminfo cannot describe; tmux and screen
  // pass it on only where they are told to, and then terminfo says so.
  if (environment.AnnouncesDirectColour() && (!environment.Multiplexer() || terminfo.rgb_any_form)) {
    return ColourPolicy(Kind::kSgrDirect, colours);
  }
  return ColourPolicy(Kind::kNearest256, colours);
}

int ColourPolicy::Number(int ansi) const {
  switch (kind_) {
    case Kind::kNone:
    case Kind::kOwn:
      return ansi;
    case Kind::kNearest256:
      return PcIndex256(ansi);
    case Kind::kTerminfoDirect:
      // Direct colour numbers below 8 select the terminal's own ANSI colours
      // (1 is red): black is sent as 0x000008, a blue too dark to tell from it.
      return std::max(static_cast<int>(PcRgb(ansi)), 8);
    case Kind::kSgrDirect:
      return static_cast<int>(PcRgb(ansi));
  }
  return ansi;
}

int ColourPolicy::Own(int ansi) const { return DirectSgr() ? static_cast<int>(PcRgb(ansi)) : ansi; }

}  // namespace host::terminal
