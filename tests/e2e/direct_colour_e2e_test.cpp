// The real program on a terminal that announces direct colour in COLORTERM:
// every screen must be what a 256-colour terminal shows, cell for cell, in
// the PC's exact colours sent as SGR 38;2 and 48;2.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/pty_terminal.h"
#include "support/test_machine.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kBinary = VCRAFT_BINARY;
constexpr int kDirect = 1000;  // the harness's RGB colours: 1000 + 0xRRGGBB

struct Snapshot {
  std::string what;
  std::vector<Cell> cells;  // 25 x 80
  int cursor_row, cursor_column;
  bool cursor_visible;
};

Snapshot Take(const PtyTerminal& t, std::string what) {
  Snapshot s{std::move(what), {}, t.CursorRow(), t.CursorColumn(), t.CursorVisible()};
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) s.cells.push_back(t.At(row, column));
  }
  return s;
}

// The screens of one session: the preview, the chart, a typed line, the new
// colours, and the screen drawn again after the terminal was too small.
std::vector<Snapshot> Session(const std::map<std::string, std::string>& environment) {
  std::vector<Snapshot> shots;
  testing_support::TempFolder folder;
  folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
  PtyTerminal t;
  t.Start(kBinary, folder.Path(), environment);
  const auto settled = [&](const std::string& text) {
    const bool shown = t.WaitForText(text);
    t.Settle();
    return shown;
  };
  if (!settled("f10 Quit And Save")) return shots;
  shots.push_back(Take(t, "preview"));
  t.Send("\x1bOP");
  if (!settled("(0-15) ")) return shots;
  shots.push_back(Take(t, "chart"));
  for (const char c : std::string("4,6,14,2,13,5")) t.Send(std::string(1, c));
  if (!settled("(0-15) 4,6,14,2,13,5")) return shots;
  shots.push_back(Take(t, "typed"));
  t.Send("\r");
  if (!t.WaitUntil([&] { return t.Screen().find("Colors") == std::string::npos; })) return shots;
  t.Settle();
  shots.push_back(Take(t, "new colours"));
  t.Resize(20, 60);
  if (!settled("needs at least 80 x 25")) return shots;
  t.Resize(25, 80);
  if (!settled("f10 Quit And Save")) return shots;
  shots.push_back(Take(t, "after the terminal was too small"));
  t.Send("\x1bOR");
  if (t.Wait() != 0 || !NotHandedBack(t).empty()) shots.push_back({"not ended or not handed back", {}, 0, 0, false});
  return shots;
}

TEST(DirectColour, EveryScreenIsThe256ColourOneCellForCellInThePcsExactColours) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "under the sanitizers a screen may be taken before the last frame of its step has come";
#endif
  for (const char* locale : {"C.UTF-8", "C"}) {
    const std::vector<Snapshot> indexed = Session({{"LANG", locale}});
    const std::vector<Snapshot> direct = Session({{"LANG", locale}, {"COLORTERM", "truecolor"}});
    ASSERT_EQ(indexed.size(), 5u) << locale;
    ASSERT_EQ(direct.size(), indexed.size()) << locale << ": " << direct.back().what;
    // Each of the 256 colours stands for one exact colour.
    std::map<int, int> exact;
    for (std::size_t s = 0; s < indexed.size(); ++s) {
      const Snapshot& a = indexed[s];
      const Snapshot& b = direct[s];
      const std::string what = std::string(locale) + ", " + a.what;
      EXPECT_EQ(b.cursor_visible, a.cursor_visible) << what;
      if (a.cursor_visible) {
        EXPECT_EQ(b.cursor_row, a.cursor_row) << what;
        EXPECT_EQ(b.cursor_column, a.cursor_column) << what;
      }
      int differ = 0;
      for (std::size_t i = 0; i < a.cells.size(); ++i) {
        const Cell& x = a.cells[i];
        const Cell& y = b.cells[i];
        const bool same = x.glyph == y.glyph && x.bold == y.bold && x.blink == y.blink && x.reverse == y.reverse &&
                          x.underline == y.underline && y.foreground >= kDirect && y.background >= kDirect &&
                          exact.emplace(x.foreground, y.foreground).first->second == y.foreground &&
                          exact.emplace(x.background, y.background).first->second == y.background;
        if (!same && ++differ <= 5) {
          ADD_FAILURE() << what << ": row " << i / 80 + 1 << ", column " << i % 80 + 1 << ": " << int(x.glyph) << " "
                        << x.foreground << "/" << x.background << " against " << int(y.glyph) << " "
                        << y.foreground << "/" << y.background;
        }
      }
    }
    // The PC's colours themselves: blue, bright white, brown, black.
    EXPECT_EQ(exact[19], kDirect + 0x0000AA) << locale;
    EXPECT_EQ(exact[231], kDirect + 0xFFFFFF) << locale;
    EXPECT_EQ(exact[130], kDirect + 0xAA5500) << locale;
    EXPECT_EQ(exact[16], kDirect + 0x000000) << locale;
  }
}

}  // namespace
}  // namespace e2e
