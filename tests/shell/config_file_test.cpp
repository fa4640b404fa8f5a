// Reading the configuration file at start-up: every rule of the reader, as a
// table of file contents and what the program ends up with.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>

#include "console/sequential_file.h"
#include "support/test_machine.h"
#include "text/numbers.h"

namespace shell {
namespace {

using Values = std::array<float, 6>;

struct Case {
  const char* what;
  std::string contents;
  Values values;  // when error is 0
  int error;
};

const Values kScheme{7, 1, 15, 1, 14, 1};
const Values kZero{0, 0, 0, 0, 0, 0};
const Case kCases[] = {
    {"one line with CR LF", "7,1,15,1,14,1\r\n", kScheme, 0},
    {"one number a line", "7\r\n1\r\n15\r\n1\r\n14\r\n1\r\n", kScheme, 0},
    {"blanks for commas", "7 1 15 1 14 1\r\n", kScheme, 0},
    {"blanks and commas", "7 , 1 ,15,  1 \t,14 1", kScheme, 0},
    {"no final line end", "7,1,15,1,14,1", kScheme, 0},
    {"LF line ends", "7\n1\n15\n1\n14\n1\n", kScheme, 0},
    {"LF CR line ends", "7\n\r1\n\r15\n\r1\n\r14\n\r1\n\r", kScheme, 0},
    {"LF LF and LF CR LF are one line end each", "7\n\n1\n\r\n15,1,14,1", kScheme, 0},
    {"Ctrl-Z after the record", "7,1,15,1,14,1\r\n\x1a", kScheme, 0},
    {"Ctrl-Z ends the data, whatever follows", "7,1,15,1,14,1\x1a" "garbage", kScheme, 0},
    {"two records: the last wins", "1,2,3,4,5,6\r\n7,1,15,1,14,1\r\n", kScheme, 0},
    {"empty file", "", kZero, 0},
    {"a field that is not a number", "7,x,15,1,14,1\r\n", {7, 0, 15, 1, 14, 1}, 0},
    {"an empty field", "7,,15,1,14,1\r\n", {7, 0, 15, 1, 14, 1}, 0},
    {"fractions are kept", "7.6,1,15,1,14,1\r\n", {7.6f, 1, 15, 1, 14, 1}, 0},
    {"an LF run after a line end is one line end", "7,1,15,1,14,1\n\n\n", kScheme, 0},
    {"only three numbers", "7,1,15\r\n", {}, 62},
    {"record followed by an empty line", "7,1,15,1,14,1\r\n\r\n", {}, 62},
    {"record split after a comma", "7,1,15,\r\n1,14,1\r\n", {}, 62},
    {"empty line before the record", "\r\n7,1,15,1,14,1\r\n", {}, 62},
    {"Ctrl-Z in mid-record", "7,1,\x1a" "15,1,14,1\r\n", {}, 62},
    {"a blank line of spaces only", "   ", {}, 62},
};

TEST(ConfigFile, ReadingRules) {
  for (const Case& c : kCases) {
    testing_support::ProgramRun run(c.contents);
    try {
      run.program.Console().Start();
      run.program.LoadColorScheme();
      EXPECT_EQ(c.error, 0) << c.what;
      EXPECT_EQ(run.program.Scheme().Values(), c.values) << c.what;
    } catch (const console::RuntimeError& error) {
      EXPECT_EQ(error.code, c.error) << c.what;
    }
  }
}

// Every field the reader finds, and where the data ends: "7 | 1 | end".
std::string Fields(console::SequentialInput& input) {
  std::string fields;
  float value = 0;
  while (input.ReadNumber(value)) fields += text::FormatNumber(value) + " | ";
  return fields + (input.AtEnd() ? "end" : "stopped");
}

TEST(ConfigFile, WhereTheChunksOfAReadEndChangesNothing) {
  for (const Case& c : kCases) {
    console::SequentialInput whole(c.contents);
    const std::string expected = Fields(whole);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
      std::size_t at = 0;
      console::SequentialInput input([&](char* buffer, std::size_t size) -> std::optional<std::size_t> {
        const std::size_t n = std::min({size, chunk, c.contents.size() - at});
        c.contents.copy(buffer, n, at);
        at += n;
        return n;
      });
      EXPECT_EQ(Fields(input), expected) << c.what << ", chunks of " << chunk;
    }
  }
}

TEST(ConfigFile, AReadErrorPartWayIsReported) {
  std::string sent = "7,1,15,";
  console::SequentialInput input([&](char* buffer, std::size_t size) -> std::optional<std::size_t> {
    if (sent.empty()) return std::nullopt;
    const std::size_t n = std::min(size, sent.size());
    sent.copy(buffer, n);
    sent.erase(0, n);
    return n;
  });
  float value = 0;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(input.ReadNumber(value));
  EXPECT_FALSE(input.Failed());
  EXPECT_FALSE(input.ReadNumber(value));
  EXPECT_TRUE(input.Failed());
  EXPECT_TRUE(input.AtEnd());
}

TEST(ConfigFile, ThousandsOfRecordsAndAHugeFieldEndWell) {
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "1,2,3,4,5,6\r\n";
  many += "7,1,15,1,14,1\r\n";
  testing_support::ProgramRun run(many);
  run.program.LoadColorScheme();
  EXPECT_EQ(run.program.Scheme().LabelFg, 14);

  testing_support::ProgramRun huge(std::string(1 << 20, '9') + ",1,15,1,14,1");
  huge.program.LoadColorScheme();
  EXPECT_GT(huge.program.Scheme().TitleFg, 1e38f);
}

}  // namespace
}  // namespace shell
