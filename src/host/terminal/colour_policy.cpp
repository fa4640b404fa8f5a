#include "host/terminal/colour_policy.h"

#include <algorithm>
#include <cstdint>

#include "host/cells/palette.h"

namespace host::terminal {

using cells::Colour;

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

Colour ColourPolicy::Number(int ansi) const {
  switch (kind_) {
    case Kind::kNone:
    case Kind::kOwn:
      return Colour::Indexed(ansi);
    case Kind::kNearest256:
      return Colour::Indexed(cells::PcIndex256(ansi));
    case Kind::kTerminfoDirect:
      // Direct colour numbers below 8 select the terminal's own ANSI colours
      // (1 is red): black is sent as 0x000008, a blue too dark to tell from it.
      return Colour::Rgb(std::max<std::uint32_t>(cells::PcRgb(ansi), 8));
    case Kind::kSgrDirect:
      return Colour::Rgb(cells::PcRgb(ansi));
  }
  return Colour::Indexed(ansi);  // not reached: every kind returns above
}

Colour ColourPolicy::Own(int ansi) const {
  return DirectSgr() ? Colour::Rgb(cells::PcRgb(ansi)) : Colour::Indexed(ansi);
}

}  // namespace host::terminal
