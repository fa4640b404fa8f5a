#pragma once
// How wide the terminal draws line drawing, found before the first frame: a
// horizontal line written at a known place, the cursor's place asked for
// after it (CSI 6 n), and the cell blanked again. A terminal in an East Asian
// setting draws it two columns wide; the glyphs then stand in.

#include <optional>
#include <string>

#include "host/terminal/key_decoder.h"
#include "host/terminal/terminfo_entry.h"
#include "pc/clock.h"

namespace host::terminal {

class WidthProbe {
 public:
  // Row 2: the report of a place in row 1 has the form of F3 with modifiers.
  static constexpr int kRow = 2;
  // How long the first screen waits for the answer. A terminal answers within
  // milliseconds here and within a few hundred over a slow link; one that
  // answers later has the screen redrawn in the stand-ins.
  static constexpr pc::Nanos kFirstScreenWait = 250'000'000;

  // The probe's bytes, or none where the line would go out in ASCII anyway.
  static std::string Bytes(TerminfoEntry& terminal);
  // Whether the line took two columns, as `report` says; nothing where the
  // report is not of the probe's place.
  static std::optional<bool> TwoColumns(const CursorReport& report);
};

}  // namespace host::terminal
