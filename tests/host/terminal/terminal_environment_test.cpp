#include "host/terminal/terminal_environment.h"

#include <gtest/gtest.h>

namespace {

using host::terminal::TerminalEnvironment;

TEST(TerminalEnvironment, EscDelayIsWholeMillisecondsUpToAMinuteAndAnythingElseGivesTheDefault) {
  constexpr pc::Nanos kMs = 1'000'000;
  struct Case {
    const char* text;
    pc::Nanos wait;
  };
  const pc::Nanos kDefault = TerminalEnvironment::kEscapeWait;
  const Case cases[] = {
      {"0", 0},           {"200", 200 * kMs},  {"60000", 60'000 * kMs}, {"007", 7 * kMs},
      // Not a number of milliseconds as a whole: trailing text, a unit, a
      // fraction, a number too large or below zero. (The trailing text's
      // numbers are not the default, or reading them would pass unseen.)
      {"100ms", kDefault}, {"30 ", kDefault},   {"40\n", kDefault},      {"1.5", kDefault},
      {"60001", kDefault}, {"-1", kDefault},    {"ms", kDefault},        {"", kDefault},
      {"99999999999999999999", kDefault},
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalEnvironment::EscapeWaitOf(c.text), c.wait) << '"' << c.text << '"';
  EXPECT_EQ(TerminalEnvironment::EscapeWaitOf(nullptr), kDefault) << "unset";
}

}  // namespace
