#include "host/cells/frame_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace host::cells {
namespace {

constexpr int kRows = 3, kColumns = 8;

// Control strings as readable tokens, which the model terminal below obeys.
TerminalStrings Tokens(bool background_erase = true, bool last_cell_scrolls = false) {
  TerminalStrings s;
  s.move = [](int row, int column) { return "{M" + std::to_string(row) + "," + std::to_string(column) + "}"; };
  s.move_in_row = [](int column) { return "{G" + std::to_string(column) + "}"; };
  s.foreground = [](Colour colour) { return "{F" + std::to_string(colour.Index()) + "}"; };
  s.background = [](Colour colour) { return "{B" + std::to_string(colour.Index()) + "}"; };
  s.erase_characters = [](int count) { return "{X" + std::to_string(count) + "}"; };
  s.clear = "{C}";
  s.clear_to_end_of_line = "{K}";
  s.normal = "{N}";
  s.bold = "{b}";
  s.blink = "{k}";
  s.underline = "{u}";
  s.reverse = "{r}";
  s.enter_alternate = "{A}";
  s.exit_alternate = "{a}";
  s.background_erase = background_erase;
  s.last_cell_scrolls = last_cell_scrolls;
  return s;
}

// What a writer sent, kept until taken.
struct Recorded {
  std::string bytes;
  TerminalOutput output{[this](std::string_view sent) { bytes += sent; }};
  std::string Take() { return std::exchange(bytes, {}); }
};

// A terminal that understands the tokens, and any other byte as a glyph.
struct Model {
  std::vector<TerminalCell> cells = std::vector<TerminalCell>(kRows * kColumns);
  TerminalCell pen;
  int row = 0, column = 0;
  bool erase_with_pen = true;

  TerminalCell Erased() const {
    TerminalCell blank;
    if (erase_with_pen) {
      blank.foreground = pen.foreground;
      blank.background = pen.background;
    }
    return blank;
  }
  void Run(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] != '{') {
        ASSERT_LT(column, kColumns) << "written past the row";
        TerminalCell cell = pen;
        cell.SetGlyph(std::string(1, bytes[i]));
        cells[static_cast<std::size_t>(row * kColumns + column)] = cell;
        ++column;
        continue;
      }
      const std::size_t end = bytes.find('}', i);
      const char op = bytes[i + 1];
      const std::string arg = bytes.substr(i + 2, end - i - 2);
      i = end;
      const int n = arg.empty() ? 0 : std::stoi(arg);
      switch (op) {
        case 'M': row = n; column = std::stoi(arg.substr(arg.find(',') + 1)); break;
        case 'G': column = n; break;
        case 'F': pen.foreground = Colour::Indexed(n); break;
        case 'B': pen.background = Colour::Indexed(n); break;
        case 'X':
          for (int c = column; c < std::min(column + n, kColumns); ++c) cells[static_cast<std::size_t>(row * kColumns + c)] = Erased();
          break;
        case 'K':
          for (int c = column; c < kColumns; ++c) cells[static_cast<std::size_t>(row * kColumns + c)] = Erased();
          break;
        case 'C':
          for (TerminalCell& cell : cells) cell = Erased();
          row = column = 0;
          break;
        case 'N': {  // the character set stays, as where sgr0 does not name it
          const bool alternate = pen.alternate;
          pen = TerminalCell{};
          pen.alternate = alternate;
          break;
        }
        case 'b': pen.bold = true; break;
        case 'k': pen.blink = true; break;
        case 'u': pen.underline = true; break;
        case 'r': pen.reverse = true; break;
        case 'A': pen.alternate = true; break;
        case 'a': pen.alternate = false; break;
        default: FAIL() << "unknown token " << op;
      }
    }
  }
};

TEST(FrameWriter, EveryFrameEndsAtTheScreenItDescribes) {
  // Random frames of a few glyphs and styles, each a variation of the last.
  for (const bool bce : {true, false}) {
    std::mt19937 random(bce ? 7 : 11);
    Recorded sent;
    FrameWriter writer(Tokens(bce), kRows, kColumns, sent.output);
    Model terminal;
    terminal.erase_with_pen = bce;
    std::vector<TerminalCell> cells(kRows * kColumns);
    for (int frame = 0; frame < 300; ++frame) {
      for (int changes = static_cast<int>(random() % 12); changes > 0; --changes) {
        TerminalCell& cell = cells[random() % cells.size()];
        cell.SetGlyph(std::string(1, " ax"[random() % 3]));
        cell.foreground = Colour::Indexed(static_cast<int>(random() % 3));
        cell.background = Colour::Indexed(static_cast<int>(random() % 2));
        cell.bold = random() % 5 == 0;
        cell.reverse = random() % 7 == 0;
        cell.alternate = random() % 6 == 0;
      }
      writer.Show(cells, 0, 0);
      const std::string out = sent.Take();
      terminal.Run(out);
      for (std::size_t i = 0; i < cells.size(); ++i) {
        ASSERT_EQ(terminal.cells[i], cells[i]) << "cell " << i << " of frame " << frame << " (bce " << bce << "): " << out;
      }
      if (frame % 50 == 49) writer.Forget();
    }
  }
}

TEST(FrameWriter, SendsOnlyWhatChanged) {
  Recorded sent;
  FrameWriter writer(Tokens(), kRows, kColumns, sent.output);
  std::vector<TerminalCell> cells(kRows * kColumns);
  for (TerminalCell& cell : cells) cell.background = Colour::Indexed(4);
  // Each frame leaves the cursor where the writing left it: no move.
  EXPECT_TRUE(writer.Show(cells, 0, 0).cells);
  EXPECT_EQ(sent.Take(), "{N}{a}{B4}{C}") << "the screen cleared in its blank colour, nothing else";

  // A foreground alone, with no background; the blank before is rewritten
  // rather than the cursor moved.
  for (int c : {1, 2, 3}) cells[static_cast<std::size_t>(c)].SetGlyph("a");
  cells[1].foreground = cells[3].foreground = Colour::Indexed(2);
  cells[2].foreground = Colour::Indexed(2);
  writer.Show(cells, 0, 4);
  EXPECT_EQ(sent.Take(), " {F2}aaa");

  // A run of blanks to the end of the row is one erase; the default
  // foreground comes back only through the normal attributes.
  for (int c : {1, 2, 3}) cells[static_cast<std::size_t>(c)] = cells[0];
  writer.Show(cells, 0, 1);
  EXPECT_EQ(sent.Take(), "{G1}{N}{B4}{K}");

  const SentFrame again = writer.Show(cells, 0, 1);
  EXPECT_FALSE(again.cells);
  EXPECT_EQ(again.bytes, 0u);
  EXPECT_EQ(sent.Take(), "");
}

TEST(FrameWriter, TheCursorEndsWhereItIsPutByTheCheapestMoveAndNoneWhereItStands) {
  // Random frames, each followed by the cursor put at a random place: the
  // terminal's cursor stands there, the cells are untouched, and the move
  // costs no more than a full move.
  std::mt19937 random(5);
  Recorded sent;
  FrameWriter writer(Tokens(), kRows, kColumns, sent.output);
  Model terminal;
  std::vector<TerminalCell> cells(kRows * kColumns);
  int shorter = 0;
  for (int frame = 0; frame < 300; ++frame) {
    for (int changes = static_cast<int>(random() % 6); changes > 0; --changes) {
      TerminalCell& cell = cells[random() % cells.size()];
      cell.SetGlyph(std::string(1, " ax"[random() % 3]));
      cell.foreground = Colour::Indexed(static_cast<int>(random() % 2));
    }
    const int row = static_cast<int>(random() % kRows), column = static_cast<int>(random() % kColumns);
    const SentFrame frame_sent = writer.Show(cells, row, column);
    const std::string out = sent.Take();
    terminal.Run(out);
    const std::string move = out.substr(out.size() - frame_sent.cursor_bytes);
    ASSERT_EQ(terminal.row, row) << "frame " << frame << ": " << out;
    ASSERT_EQ(terminal.column, column) << "frame " << frame << ": " << out;
    for (std::size_t i = 0; i < cells.size(); ++i) ASSERT_EQ(terminal.cells[i], cells[i]) << "cell " << i << ": " << move;
    const std::string full = "{M" + std::to_string(row) + "," + std::to_string(column) + "}";
    EXPECT_LE(move.size(), full.size()) << move;
    if (move.size() < full.size()) ++shorter;
    writer.Show(cells, row, column);
    EXPECT_EQ(sent.Take(), "") << "the cursor is there already";
  }
  EXPECT_GT(shorter, 0) << "a move in the row or the cells passed over is never taken";
}

TEST(FrameWriter, CellsPassedOverAreNotRewrittenInAPenSomethingElseReset) {
  Model terminal;
  TerminalOutput output([&terminal](std::string_view bytes) { terminal.Run(std::string(bytes)); });
  FrameWriter writer(Tokens(), kRows, kColumns, output);
  std::vector<TerminalCell> cells(kRows * kColumns);
  // Each frame leaves the cursor where its writing did.
  const auto frame = [&](int column) { writer.Show(cells, 0, column); };
  for (const std::size_t c : {1, 2, 3, 4}) {
    cells[c].SetGlyph("a");
    cells[c].foreground = Colour::Indexed(2);
  }
  frame(5);
  cells[1].SetGlyph("b");  // the cursor then stands before cell 2, in cell 1's pen
  frame(2);
  // Something else sets the normal attributes (curses, as it shows the cursor).
  terminal.Run("{N}");
  output.PenChanged();
  cells[3].SetGlyph("b");
  frame(4);
  for (std::size_t i = 0; i < cells.size(); ++i) ASSERT_EQ(terminal.cells[i], cells[i]) << "cell " << i;
}

TEST(FrameWriter, WhatElseIsWrittenThroughTheOutputIsDrawnOverWithoutBeingTold) {
  Model terminal;
  std::string out;
  TerminalOutput output([&](std::string_view bytes) {
    out += bytes;
    terminal.Run(std::string(bytes));
  });
  FrameWriter writer(Tokens(), kRows, kColumns, output);
  std::vector<TerminalCell> cells(kRows * kColumns);
  cells[9].SetGlyph("a");
  cells[9].foreground = Colour::Indexed(2);
  const auto frame = [&] {
    out.clear();
    writer.Show(cells, 1, 2);
    return out;
  };
  frame();
  // Another writer's text, in its own pen, over the screen the writer knows;
  // or the same said of one that went past the output.
  const std::function<void()> others[] = {
      [&] { output.Write("{M1,0}{F5}{b}zzzzzzzz{M0,0}"); },
      [&] {
        terminal.Run("{M1,0}{F5}{b}zzzzzzzz{M0,0}");
        output.Overdrawn();
      },
  };
  for (const auto& other : others) {
    other();
    EXPECT_EQ(frame().substr(0, 3), "{N}") << "the pen set anew before the screen is cleared";
    for (std::size_t i = 0; i < cells.size(); ++i) ASSERT_EQ(terminal.cells[i], cells[i]) << "cell " << i;
  }
}

TEST(FrameWriter, AFrameOfAnotherSizeIsRefusedWithNothingWritten) {
  Recorded sent;
  FrameWriter writer(Tokens(), kRows, kColumns, sent.output);
  for (const std::size_t size : {std::size_t{0}, std::size_t{kRows * kColumns - 1}, std::size_t{kRows * kColumns + 1}}) {
    EXPECT_THROW(writer.Show(std::vector<TerminalCell>(size), 0, 0, "lead"), std::invalid_argument) << size;
    EXPECT_EQ(sent.Take(), "") << size;
  }
  EXPECT_THROW(FrameWriter(Tokens(), 0, kColumns, sent.output), std::invalid_argument);
  EXPECT_THROW(FrameWriter(Tokens(), kRows, -1, sent.output), std::invalid_argument);
}

TEST(FrameWriter, TheBottomRightCellIsLeftWhereWritingItScrolls) {
  Recorded sent;
  FrameWriter writer(Tokens(true, true), kRows, kColumns, sent.output);
  std::vector<TerminalCell> cells(kRows * kColumns);
  cells.back().SetGlyph("x");
  writer.Show(cells, 0, 0);
  const std::string out = sent.Take();
  EXPECT_EQ(out.find('x'), std::string::npos) << out;
}

}  // namespace
}  // namespace host::cells
