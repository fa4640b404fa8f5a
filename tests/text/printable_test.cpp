#include "text/printable.h"

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(Printable, ControlCharactersCannotReachTheTerminal) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"/home/ann/cv", "/home/ann/cv"},
      {"caf\xC3\xA9 \xE2\x96\x88", "caf\xC3\xA9 \xE2\x96\x88"},  // UTF-8 stays
      {"\x1b]2;title\x07", "\\e]2;title?"},
      {"a\tb\nc\x7f", "a?b?c?"},
      {"\xC2\x9B" "31m", "?31m"},    // C1 CSI, UTF-8 encoded
      {"\x9B" "31m", "?31m"},        // C1 CSI as a raw byte
      {"\xC3", "?"},                 // cut short
      {"\xC0\xAF", "??"},            // overlong
      {"\xED\xA0\x80", "???"},       // a surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(Printable(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace text
