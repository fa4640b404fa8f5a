// The notice of a screen too small keeps its words whole in the room there is,
// and its F3 hint longest.
#include "host/notices/screen_notices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

TEST(TooSmallNoticeLines, EachLineWrapsAtItsBlanksAndTheHintIsTheLastToGo) {
  struct Case {
    int columns, rows;
    Lines lines;
  };
  const Case cases[] = {
      {79, 24, {"vcraft-colors needs at least 80 x 25.", "Make the terminal larger to go on, or press F3 to quit."}},
      {55, 2, {"vcraft-colors needs at least 80 x 25.", "Make the terminal larger to go on, or press F3 to quit."}},
      {37, 2, {"Make the terminal larger to go on, or", "press F3 to quit."}},
      {30, 12,
       {"vcraft-colors needs at least", "80 x 25.", "Make the terminal larger to go", "on, or press F3 to quit."}},
      {20, 12,
       {"vcraft-colors needs", "at least 80 x 25.", "Make the terminal", "larger to go on, or", "press F3 to quit."}},
      // Too few rows: the first line goes, then all but the hint.
      {30, 3, {"Make the terminal larger to go", "on, or press F3 to quit."}},
      {30, 1, {"or press F3 to quit."}},
      {12, 2, {"or press F3", "to quit."}},
      // A word wider than the screen is cut, and only it.
      {10, 12,
       {"vcraft-col", "ors needs", "at least", "80 x 25.", "Make the", "terminal", "larger to", "go on, or", "press F3",
        "to quit."}},
      {5, 1, {"or"}},
      {0, 5, {}},
  };
  for (const Case& c : cases) {
    const Lines lines = host::notices::TooSmallNoticeLines(c.columns, c.rows);
    EXPECT_EQ(lines, c.lines) << c.columns << " x " << c.rows;
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), static_cast<std::size_t>(c.columns)) << c.columns << " x " << c.rows << ": " << line;
    }
  }
}

}  // namespace
