#include "text/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace text {
namespace {

// A number read from the start of a text, and how many characters it took.
struct Scanned {
  std::optional<float> value;
  std::size_t length = 0;
  friend bool operator==(const Scanned&, const Scanned&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Scanned& s) {
    if (!s.value) return os << "no number";
    return os << *s.value << " in " << s.length << " characters";
  }
};

Scanned Scan(std::string_view text) {
  std::size_t pos = 0;
  const std::optional<float> value = ScanNumber(text, pos);
  return {value, pos};
}

TEST(Numbers, RoundingIsHalfToEvenWithinSixteenBits) {
  struct Case {
    float value;
    std::optional<std::int16_t> expected;
  };
  const Case cases[] = {
      {7.6f, 8},     {7.5f, 8},       {6.5f, 6},      {0.5f, 0},           {-0.5f, 0},
      {-1.5f, -2},   {14.4f, 14},     {32767.0f, 32767}, {32767.5f, std::nullopt}, {-32768.0f, -32768},
      {-32768.5f, -32768}, {-32769.0f, std::nullopt}, {1e10f, std::nullopt}, {FLT_MAX, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundToInteger(c.value), c.expected) << c.value;
}

TEST(Numbers, WrittenFormIsTheShortestThatReadsBack) {
  struct Case {
    float value;
    const char* text;
  };
  // Whole numbers as their digits, -0 as 0, others the shortest text with an
  // unpadded exponent.
  const Case cases[] = {
      {7, "7"},           {15, "15"},          {7.6f, "7.6"},   {-3, "-3"},        {0, "0"},
      {-0.0f, "0"},       {0.1f, "0.1"},       {100000, "100000"}, {1e10f, "10000000000"},
      {-1e10f, "-10000000000"}, {16777216, "16777216"}, {1e-5f, "1e-5"}, {-2.5e-7f, "-2.5e-7"},
      {1.5e-3f, "0.0015"}, {1e-4f, "1e-4"},    {123.456f, "123.456"},
      {FLT_MAX, "340282346638528859811704183484516925440"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatNumber(c.value), c.text);
    EXPECT_EQ(Scan(FormatNumber(c.value)), (Scanned{c.value, std::string_view(c.text).size()})) << c.text;
  }
}

TEST(Numbers, TheNumberAtTheStartOfAText) {
  struct Case {
    const char* text;
    Scanned scanned;
  };
  const Case cases[] = {
      {"7", {7, 1}},           {"7.6", {7.6f, 3}},   {"-2", {-2, 2}},         {"+3", {3, 2}},
      {".5", {0.5f, 2}},       {"1E2", {100, 3}},    {"1d2", {100, 3}},       {"1e", {1, 1}},
      {"1e+", {1, 1}},         {"12abc", {12, 2}},   {"7,1", {7, 1}},         {"abc", {}},
      {"", {}},                {"-", {}},            {".", {}},               {" 7", {}},
      {"1e999", {FLT_MAX, 5}}, {"-1e999", {-FLT_MAX, 6}}, {"1e-999", {0, 6}},
  };
  for (const Case& c : cases) EXPECT_EQ(Scan(c.text), c.scanned) << '"' << c.text << '"';
}

TEST(Numbers, ATextOfAnyLengthHasTheValueOfItsDigits) {
  // Far more digits than are kept: leading zeros, a long mantissa whose
  // exponent brings it back, and values past either end of the range.
  const std::string zeros(5000, '0');
  struct Case {
    std::string text;
    float value;
  };
  const Case cases[] = {
      {zeros + "7", 7},
      {"0." + zeros + "1e5002", 10},
      {"1" + zeros + "e-5000", 1},
      {"-" + zeros + "15.5" + zeros, -15.5f},
      {"16777217", 16777216},  // a tie: to even
      {"1" + zeros, FLT_MAX},
      {"0." + zeros + "1", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Scan(c.text), (Scanned{c.value, c.text.size()})) << c.text.substr(0, 40);
  }
}

TEST(Numbers, TypedLineScan) {
  struct Case {
    const char* line;
    std::vector<float> values;
  };
  const Case cases[] = {
      {"0,15,15,0,15,0", {0, 15, 15, 0, 15, 0}},
      {"", {0, 0, 0, 0, 0, 0}},
      {"7,1,15", {7, 1, 15, 0, 0, 0}},
      {"7,x,15,1,14,1", {7, 0, 0, 0, 0, 0}},
      {"7 1 15 1 14 1", {7, 1, 15, 1, 14, 1}},
      {" 7 , 1 ,15", {7, 1, 15, 0, 0, 0}},
      {"7,,15", {7, 0, 15, 0, 0, 0}},
      {"7.5,1,2,3,4,5,6,7", {7.5f, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanTypedNumbers(c.line, 6), c.values) << '"' << c.line << '"';
}

}  // namespace
}  // namespace text
