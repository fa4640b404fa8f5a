#pragma once
// What every host says when it cannot show the 80 x 25 screen: at the start,
// why the program cannot run there; while it runs, the notice that stands in
// for the screen until the window is large enough again. One wording for
// every host.

#include <string>
#include <string_view>
#include <vector>

#include "pc/backend.h"

namespace host::notices {

// The program cannot start: its standard input and output are no terminal
// (no console on Windows).
inline constexpr std::string_view kNotATerminal =
    "standard input and output must be a terminal; start vcraft-colors in a terminal window";

// The program cannot start: the window is `columns` x `rows`.
inline std::string ScreenTooSmall(int columns, int rows) {
  return "this terminal is " + std::to_string(columns) + " x " + std::to_string(rows) +
         "; vcraft-colors needs at least 80 x 25";
}

// The two lines shown in place of a screen made too small.
inline constexpr std::string_view kTooSmallNotice[2] = {"vcraft-colors needs at least 80 x 25.",
                                                        "Make the terminal larger to go on, or press F3 to quit."};

// The notice as it fits `columns` x `rows`: each line wrapped at its blanks
// (a word wider than the screen cut), and where the rows are too few, the
// first line left out, then all of the second but its F3 hint.
std::vector<std::string> TooSmallNoticeLines(int columns, int rows);

// While the notice stands, keys wait, so that none acts unseen; but F3
// (quit without saving) loses nothing by acting at once, as the notice says.
// A click was made on the notice, not on the screen: it is dropped.
inline bool ActsWhileTooSmall(const pc::Event& event) {
  return event.kind == pc::Event::Kind::Key && event.key.code == pc::Key::Code::F3;
}

}  // namespace host::notices
