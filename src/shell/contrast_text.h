#pragma once
// How well each pair of the scheme reads, in words, from the PC's own
// palette: the lines of --contrast, and the lines a save of a pair that is
// hard to read leaves on stderr once the screen is handed back. The PC's
// screens never show them.

#include <string>

#include "shell/color_scheme.h"

namespace shell {

// One line per pair: "label 9 on 1: 2.6:1 hard to read". The colours as
// stored; the ratio of the colours the screen shows (no blink, no bright
// background), to one decimal, and its word: readable from 4.5:1, large text
// only from 3:1, hard to read below, invisible in its background's colour.
std::string ContrastLines(const ColorScheme& scheme);

// For a saved scheme: a line of stderr for each pair below 3:1; empty when
// every pair reads well.
std::string PoorContrastText(const ColorScheme& scheme);

}  // namespace shell
