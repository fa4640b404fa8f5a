#pragma once
// How a cell of the PC's screen looks on this terminal: its attribute as
// the colour policy and the adapter show it, its character as a UTF-8 glyph
// or, without UTF-8, from the terminal's line-drawing set or in ASCII; where
// the terminal draws line drawing two columns wide, or ASCII is asked for,
// the glyphs stand in as the PC's look has them.

#include <cstdint>

#include "host/cells/frame_writer.h"
#include "host/cells/stand_ins.h"
#include "host/terminal/colour_policy.h"
#include "host/terminal/terminfo_entry.h"

namespace host::terminal {

class CellLook {
 public:
  // `terminal` gives the line-drawing set where the glyphs are not UTF-8.
  CellLook(TerminfoEntry& terminal, ColourPolicy colours) : terminal_(terminal), colours_(colours) {}

  // `monochrome`: the PC's monochrome adapter, shown in light grey on black
  // on a colour terminal.
  cells::TerminalCell Of(std::uint8_t character, std::uint8_t attribute, bool monochrome) const;

  // Every glyph by default.
  void SetGlyphs(cells::Glyphs glyphs) { glyphs_ = glyphs; }
  cells::Glyphs Glyphs() const { return glyphs_; }

 private:
  TerminfoEntry& terminal_;
  ColourPolicy colours_;
  cells::Glyphs glyphs_ = cells::Glyphs::kAll;
  bool utf8_ = terminal_.Utf8();
};

}  // namespace host::terminal
