#include "support/screen_dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/terminal/cp437.h"
#include "support/utf8.h"

namespace testing_support {

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

std::string DumpScreen(TestMachine& m) {
  std::string out;
  for (int row = 1; row <= 25; ++row) {
    out += '|';
    for (int column = 1; column <= 80; ++column) testing_support::AppendUtf8(out, platform::Cp437Glyph(m.Char(row, column)));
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

void ExpectGoldenScreen(TestMachine& m, const std::string& name) {
  const std::string path = std::string(VCRAFT_GOLDEN_DIR) + "/" + name + ".txt";
  const std::string actual = DumpScreen(m);
  if (std::getenv("VCRAFT_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "no golden screen " << path << "; run with VCRAFT_UPDATE_GOLDEN=1";
  std::ostringstream expected_text;
  expected_text << in.rdbuf();
  const std::string expected = expected_text.str();
  if (expected == actual) return;
  std::ofstream(path + ".actual", std::ios::binary) << actual;
  const auto want = Lines(expected);
  const auto got = Lines(actual);
  std::ostringstream report;
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string w = i < want.size() ? want[i] : "";
    const std::string g = i < got.size() ? got[i] : "";
    if (w != g) report << "line " << i + 1 << "\n  expected: " << w << "\n  actual:   " << g << "\n";
  }
  ADD_FAILURE() << "screen differs from " << path << " (actual written beside it)\n" << report.str();
}

}  // namespace testing_support
