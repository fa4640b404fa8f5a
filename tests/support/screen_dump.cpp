#include "support/screen_dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "host/cells/cp437.h"
#include "support/utf8.h"
#include "text/utf8.h"

namespace testing_support {

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<char32_t> CodePoints(std::string_view utf8) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < utf8.size();) {
    // A golden file is written by the tests; a byte that is not UTF-8 stands
    // for a glyph no cell has.
    const text::Utf8Char decoded = text::DecodeUtf8(utf8.substr(i));
    const bool valid = decoded.kind == text::Utf8Char::Kind::Character;
    out.push_back(valid ? decoded.code : U'\uFFFD');
    i += valid ? decoded.length : 1;
  }
  return out;
}

// The cells a dump stands for: the glyph and the attribute of each, row by row.
struct Cells {
  std::vector<char32_t> glyphs;
  std::vector<int> attributes;
};

Cells Parse(const std::string& dump) {
  Cells cells;
  const auto lines = Lines(dump);
  for (std::size_t row = 0; row < 25 && row < lines.size(); ++row) {
    auto glyphs = CodePoints(lines[row]);
    glyphs.resize(82, U'?');
    cells.glyphs.insert(cells.glyphs.end(), glyphs.begin() + 1, glyphs.begin() + 81);
  }
  for (std::size_t row = 25; row < 50 && row < lines.size(); ++row) {
    std::istringstream runs(lines[row].substr(std::min<std::size_t>(3, lines[row].size())));
    std::vector<int> attributes;
    for (std::string run; runs >> run;) {
      const auto star = run.find('*');
      if (star == std::string::npos) break;
      attributes.insert(attributes.end(), static_cast<std::size_t>(std::stoi(run.substr(star + 1))),
                        std::stoi(run.substr(0, star), nullptr, 16));
    }
    attributes.resize(80, -1);
    cells.attributes.insert(cells.attributes.end(), attributes.begin(), attributes.end());
  }
  return cells;
}

std::string Shown(char32_t glyph, int attribute) {
  std::string text = "'";
  AppendUtf8(text, glyph);
  char hex[8];
  std::snprintf(hex, sizeof hex, "' %02X", attribute & 0xFF);
  return text + hex;
}

// Row, column, expected and got, for each cell that differs (the first 20).
std::string CellDiff(const std::string& expected, const std::string& actual) {
  const Cells want = Parse(expected), got = Parse(actual);
  std::ostringstream report;
  int differing = 0;
  for (std::size_t i = 0; i < std::min(want.glyphs.size(), got.glyphs.size()); ++i) {
    const bool same = want.glyphs[i] == got.glyphs[i] &&
                      (i >= want.attributes.size() || i >= got.attributes.size() || want.attributes[i] == got.attributes[i]);
    if (same) continue;
    if (++differing <= 20) {
      report << "  row " << i / 80 + 1 << ", column " << i % 80 + 1 << ": expected "
             << Shown(want.glyphs[i], i < want.attributes.size() ? want.attributes[i] : -1) << ", got "
             << Shown(got.glyphs[i], i < got.attributes.size() ? got.attributes[i] : -1) << "\n";
    }
  }
  if (differing > 20) report << "  ... and " << differing - 20 << " more cells\n";
  return report.str();
}

}  // namespace

std::string DumpScreen(ScriptedMachine& m) {
  std::string out;
  for (int row = 1; row <= 25; ++row) {
    out += '|';
    for (int column = 1; column <= 80; ++column) testing_support::AppendUtf8(out, host::cells::Cp437Glyph(m.Char(row, column)));
    out += "|\n";
  }
  for (int row = 1; row <= 25; ++row) {
    char label[8];
    std::snprintf(label, sizeof label, "%02d:", row);
    out += label;
    for (int column = 1; column <= 80;) {
      const std::uint8_t attribute = m.Attr(row, column);
      int run = 0;
      while (column <= 80 && m.Attr(row, column) == attribute) {
        ++run;
        ++column;
      }
      char piece[16];
      std::snprintf(piece, sizeof piece, " %02X*%d", attribute, run);
      out += piece;
    }
    out += '\n';
  }
  out += "cursor " + std::to_string(m.machine.CursorRow()) + "," + std::to_string(m.machine.CursorColumn()) +
         (m.machine.CursorVisible() ? " shown" : " hidden") + "\n";
  return out;
}

void ExpectGoldenScreen(ScriptedMachine& m, const std::string& name) {
  const std::string path = std::string(VCRAFT_GOLDEN_DIR) + "/" + name + ".txt";
  const std::string actual = DumpScreen(m);
  if (std::getenv("VCRAFT_UPDATE_GOLDEN") != nullptr) {
    // Writing the expected screen proves nothing: the run says so and fails.
    std::ofstream(path, std::ios::binary) << actual;
    ADD_FAILURE() << "wrote " << path << " anew; look at it, then run the tests without VCRAFT_UPDATE_GOLDEN";
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "no golden screen " << path << "; run with VCRAFT_UPDATE_GOLDEN=1";
  std::ostringstream expected_text;
  expected_text << in.rdbuf();
  const std::string expected = expected_text.str();
  if (expected == actual) return;
  const std::string actual_path = std::string(VCRAFT_ACTUAL_DIR) + "/" + name + ".actual";
  std::ofstream(actual_path, std::ios::binary) << actual;
  const auto want = Lines(expected);
  const auto got = Lines(actual);
  std::string cursor;
  if (want.size() > 50 && got.size() > 50 && want[50] != got[50]) {
    cursor = "  " + want[50] + " expected, " + got[50] + " got\n";
  }
  ADD_FAILURE() << "screen differs from " << path << " (the actual one is " << actual_path << ")\n"
                << CellDiff(expected, actual) << cursor;
}

}  // namespace testing_support
