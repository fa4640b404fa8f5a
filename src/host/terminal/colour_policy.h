#pragma once
// How the PC's colours are asked of this terminal, chosen once from its
// terminfo entry, the environment and the command line: the terminal's own
// 16 colours, the nearest of its 256, the PC's RGB through terminfo, the
// PC's RGB as SGR 38;2 where only COLORTERM says it is shown, or none.
// The terminal's palette is never redefined.

#include "host/cells/colour.h"
#include "host/terminal/terminal_environment.h"

namespace host::terminal {

// What terminfo says of the terminal's colours.
struct TerminfoColours {
  int colours = 0;            // 0 where it has none
  bool rgb_flag = false;      // the RGB flag: setaf takes 0xRRGGBB
  bool rgb_any_form = false;  // RGB as a flag, a number or a string, as tmux's entries give it
};

class ColourPolicy {
 public:
  enum class Kind {
    kNone,            // a monochrome terminal
    kOwn,             // ANSI colour n as itself: the terminal's own palette
    kNearest256,      // the nearest entry of the 256-colour cube or grey ramp
    kTerminfoDirect,  // 0xRRGGBB through setaf and setab
    kSgrDirect,       // 0xRRGGBB as SGR 38;2 and 48;2, which terminfo does not describe
  };

  static ColourPolicy Choose(const TerminfoColours& terminfo, const TerminalEnvironment& environment,
                             bool terminal_palette);
  explicit ColourPolicy(Kind kind = Kind::kNone, int colours = 0) : kind_(kind), colours_(colours) {}

  Kind kind() const { return kind_; }
  // 0, 8 or 16: how many ANSI colours the cell style may use.
  int Colours() const { return colours_; }
  // The colour a cell of ANSI colour 0-15 carries to the frame writer.
  cells::Colour Number(int ansi) const;
  // The terminal's own ANSI colour, as the monochrome adapter shows it on
  // a colour terminal: sent as RGB, the PC's.
  cells::Colour Own(int ansi) const;
  bool DirectSgr() const { return kind_ == Kind::kSgrDirect; }

  friend bool operator==(const ColourPolicy&, const ColourPolicy&) = default;

 private:
  Kind kind_;
  int colours_;
};

}  // namespace host::terminal
