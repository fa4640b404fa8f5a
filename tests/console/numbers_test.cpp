#include "console/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace console {
namespace {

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
  const Case cases[] = {{7, "7"}, {15, "15"}, {7.6f, "7.6"}, {-3, "-3"}, {0, "0"}, {0.1f, "0.1"}, {1e10f, "1e+10"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FormatNumber(c.value), c.text);
    EXPECT_EQ(NumberValue(FormatNumber(c.value)), c.value) << c.text;
  }
  EXPECT_EQ(NumberValue(FormatNumber(FLT_MAX)), FLT_MAX);
}

TEST(Numbers, ValueOfATextAsATypedNumber) {
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {{"7", 7},        {"  7", 7},     {"7.6", 7.6f}, {"-2", -2},  {"+3", 3},
                        {".5", 0.5f},    {"1E2", 100},   {"1d2", 100},  {"1e", 1},   {"12abc", 12},
                        {"abc", 0},      {"", 0},        {"-", 0},      {".", 0},    {"1e999", FLT_MAX},
                        {"-1e999", -FLT_MAX}, {"1e-999", 0}};
  for (const Case& c : cases) EXPECT_EQ(NumberValue(c.text), c.value) << '"' << c.text << '"';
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
}  // namespace console
