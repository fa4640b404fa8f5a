#include "host/cells/colour.h"

#include <gtest/gtest.h>

namespace host::cells {
namespace {

TEST(Colour, KeepsItsKindApartFromItsValue) {
  // Index 4 and 0x000004 are not one colour, nor is either the default;
  // black by RGB is not the default either.
  const Colour colours[] = {Colour(), Colour::Indexed(0), Colour::Indexed(4), Colour::Rgb(4),
                            Colour::Rgb(0x000000), Colour::Rgb(0xFFFFFF), Colour::Indexed(255)};
  for (const Colour& a : colours) {
    for (const Colour& b : colours) EXPECT_EQ(a == b, &a == &b) << a.Index() << " " << b.Index();
  }
  EXPECT_TRUE(Colour().IsDefault());
  EXPECT_TRUE(Colour::Indexed(231).IsIndexed());
  EXPECT_EQ(Colour::Indexed(231).Index(), 231);
  EXPECT_TRUE(Colour::Rgb(0xAA5500).IsRgb());
  EXPECT_EQ(Colour::Rgb(0xAA5500).RgbValue(), 0xAA5500u);
}

TEST(Colour, DirectColourAsSgrWithSemicolons) {
  struct Case {
    bool foreground;
    std::uint32_t rgb;
    const char* sgr;
  };
  const Case cases[] = {
      {true, 0x0000AA, "\x1b[38;2;0;0;170m"},    {false, 0x0000AA, "\x1b[48;2;0;0;170m"},
      {true, 0x000000, "\x1b[38;2;0;0;0m"},      {false, 0xAA5500, "\x1b[48;2;170;85;0m"},
      {true, 0xFFFFFF, "\x1b[38;2;255;255;255m"},
  };
  for (const Case& c : cases) EXPECT_EQ(DirectColourSgr(c.foreground, c.rgb), c.sgr) << std::hex << c.rgb;
}

}  // namespace
}  // namespace host::cells
