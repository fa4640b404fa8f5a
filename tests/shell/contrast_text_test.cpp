// How well each pair reads: --contrast's lines, and what a save of a pair
// that is hard to read says once the screen is handed back.

#include "shell/contrast_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/ending_text.h"
#include "shell/scheme_commands.h"
#include "shell/screenless_run.h"
#include "support/saves_refused.h"
#include "support/test_machine.h"

namespace shell {
namespace {

using pc::Key;
using Code = Key::Code;

ColorScheme Scheme(const char* values) {
  std::string error;
  const auto scheme = ParseSchemeValues(values, error);
  EXPECT_TRUE(scheme.has_value()) << values << ": " << error;
  return scheme.value_or(ColorScheme{});
}

TEST(ContrastText, EachPairsRatioAndWord) {
  struct Case {
    const char* what;
    const char* values;
    const char* lines;
  };
  const Case cases[] = {
      {"light blue on blue", "7,1,15,1,9,1",
       "title 7 on 1: 5.7:1 readable\nvalue 15 on 1: 13.3:1 readable\nlabel 9 on 1: 2.6:1 hard to read\n"},
      {"a blinking foreground is measured without its blink, told as stored", "23,1,0,0,1,1",
       "title 23 on 1: 5.7:1 readable\nvalue 0 on 0: 1.0:1 invisible\nlabel 1 on 1: 1.0:1 invisible\n"},
      {"a bright background shows as its dim colour", "15,9,9,9,24,8",
       "title 15 on 9: 13.3:1 readable\nvalue 9 on 9: 2.6:1 hard to read\nlabel 24 on 8: 2.8:1 hard to read\n"},
      {"just below 3:1 is not rounded up onto it; large text only from 3:1", "13,4,15,2,1,2",
       "title 13 on 4: 2.9:1 hard to read\nvalue 15 on 2: 3.1:1 large text only\nlabel 1 on 2: 4.3:1 large text only\n"},
      {"readable from 4.5:1; 6.7499 is 6.7", "1,3,14,6,0,2",
       "title 1 on 3: 4.6:1 readable\nvalue 14 on 6: 4.9:1 readable\nlabel 0 on 2: 6.7:1 readable\n"},
      {"the dim colours on black", "15,0,8,0,4,0",
       "title 15 on 0: 21.0:1 readable\nvalue 8 on 0: 2.8:1 hard to read\nlabel 4 on 0: 2.7:1 hard to read\n"},
      {"a value that is not whole is told as stored, measured as rounded", "7.4,1,14.6,1,8.5,0",
       "title 7.4 on 1: 5.7:1 readable\nvalue 14.6 on 1: 13.3:1 readable\nlabel 8.5 on 0: 2.8:1 hard to read\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(ContrastLines(Scheme(c.values)), c.lines) << c.what;
}

TEST(ContrastText, OnlyPairsBelowThreeToOneAreSaidAfterASave) {
  struct Case {
    const char* values;
    const char* text;
  };
  const Case cases[] = {
      {"7,1,15,1,9,1", "vcraft-colors: the label pair 9 on 1 has a contrast of 2.6:1 and is hard to read\n"},
      {"1,1,15,2,13,4",
       "vcraft-colors: the title pair 1 on 1 is invisible\n"
       "vcraft-colors: the label pair 13 on 4 has a contrast of 2.9:1 and is hard to read\n"},
      {"23,1,15,1,14,1", ""},
      {"15,2,1,2,0,7", ""},  // large text only is not said
  };
  for (const Case& c : cases) EXPECT_EQ(PoorContrastText(Scheme(c.values)), c.text) << c.values;
}

TEST(ContrastText, ASaveWithF10OrSetSaysItsHardPairsAfterwardAndAFailedOneDoesNot) {
  struct Case {
    const char* what;
    const char* file;    // VCRAFT.CFG at start-up
    Code key;            // F3 or F10, after F1 and `typed`
    const char* typed;   // nullptr: --set `values`
    const char* values;  // for --set, or what the file then holds
    bool refused;        // every save is refused
    int status;
    const char* said;  // the lines of the pairs; nullptr: none, and the save's own error
  };
  const Case cases[] = {
      {"F10 after typing", "7,1,15,1,14,1\r\n", Code::F10, "9,1,15,1,8,0\r", "9,1,15,1,8,0", false, 0,
       "vcraft-colors: the title pair 9 on 1 has a contrast of 2.6:1 and is hard to read\n"
       "vcraft-colors: the label pair 8 on 0 has a contrast of 2.8:1 and is hard to read\n"},
      {"F10 with the file's colours", "7,1,1,1,14,1\r\n", Code::F10, "", "7,1,1,1,14,1", false, 0,
       "vcraft-colors: the value pair 1 on 1 is invisible\n"},
      {"F10 where every pair reads well", "7,1,15,1,14,1\r\n", Code::F10, "", "7,1,15,1,14,1", false, 0, ""},
      {"F3 saves nothing and says nothing", "9,1,15,1,8,0\r\n", Code::F3, "", "9,1,15,1,8,0", false, 0, ""},
      {"--set", "7,1,15,1,14,1\r\n", Code::F10, nullptr, "23,1,15,1,9,1", false, 0,
       "vcraft-colors: the label pair 9 on 1 has a contrast of 2.6:1 and is hard to read\n"},
      {"--set where every pair reads well", "9,1,15,1,8,0\r\n", Code::F10, nullptr, "7,1,15,1,14,1", false, 0,
       ""},
      {"a refused F10", "9,1,15,1,8,0\r\n", Code::F10, "", "9,1,15,1,8,0", true, 70, nullptr},
      {"a refused --set", "7,1,15,1,14,1\r\n", Code::F10, nullptr, "9,1,15,1,8,0", true, 70, nullptr},
  };
  for (const Case& c : cases) {
    testing_support::TestMachine pc;
    pc.folder.Write("VCRAFT.CFG", c.file);
    testing_support::SavesRefused refusing(pc.files);
    pc::FileSystem& files = c.refused ? static_cast<pc::FileSystem&>(refusing) : pc.files;
    int status = 0;
    std::string text;
    if (c.typed) {
      if (*c.typed) {
        pc.backend.KeyWhenWaiting(Key::Of(Code::F1));
        pc.backend.TypeWhenWaiting(c.typed);
      }
      pc.backend.KeyWhenWaiting(Key::Of(c.key));
      Program program(pc.machine, files);
      Outcome outcome;
      try {
        outcome = program.Run();
      } catch (const testing_support::ScriptExhausted&) {
        ADD_FAILURE() << c.what << ": the program did not end";
        continue;
      }
      status = outcome.status;
      text = OutcomeText(outcome, Invocation{});
    } else {
      CommandLine line;
      line.action = CommandLine::Action::Set;
      line.values = c.values;
      line.values_given = true;
      const Ending ending = RunWithoutScreen(line, Invocation{}, pc.machine, files,
                                             [](const std::function<void()>& save) { save(); });
      status = ending.status;
      text = ending.error;
      EXPECT_FALSE(ending.output.has_value()) << c.what;
    }
    EXPECT_EQ(status, c.status) << c.what << ": " << text;
    if (c.said) {
      EXPECT_EQ(text, c.said) << c.what;
      // The save itself is as it was.
      EXPECT_EQ(pc.folder.Read("VCRAFT.CFG"), c.key == Code::F3 ? c.file : std::string(c.values) + "\r\n")
          << c.what;
    } else {
      EXPECT_NE(text.find("were not saved"), std::string::npos) << c.what << ": " << text;
      EXPECT_EQ(text.find(" pair "), std::string::npos) << c.what << ": " << text;
      EXPECT_EQ(pc.folder.Read("VCRAFT.CFG"), c.file) << c.what;
    }
  }
}

TEST(ContrastText, TheCommandTellsTheFileOrTheValuesWithTheErrorsOfShowAndSet) {
  const auto no_hold = [](const std::function<void()>&) { ADD_FAILURE() << "--contrast saves nothing"; };
  const auto holding = [](const std::function<void()>& save) { save(); };
  struct Case {
    const char* what;
    const char* file;    // VCRAFT.CFG, if any
    const char* values;  // with --set; nullptr: the file's
    int status;
    const char* lines;  // stdout; nullptr: none, and stderr as --show or --set says it
  };
  const Case cases[] = {
      {"the file's pairs", "7,1,15,1,9,1\r\n", nullptr, 0,
       "title 7 on 1: 5.7:1 readable\nvalue 15 on 1: 13.3:1 readable\nlabel 9 on 1: 2.6:1 hard to read\n"},
      {"the values given, not saved", "7,1,15,1,14,1\r\n", "23,1,0,0,13,4", 0,
       "title 23 on 1: 5.7:1 readable\nvalue 0 on 0: 1.0:1 invisible\nlabel 13 on 4: 2.9:1 hard to read\n"},
      {"the values given where there is no file: none is made", nullptr, "15,0,8,0,4,0", 0,
       "title 15 on 0: 21.0:1 readable\nvalue 8 on 0: 2.8:1 hard to read\nlabel 4 on 0: 2.7:1 hard to read\n"},
      {"a value out of range", "7,1,15,1,14,1\r\n", "32,1,15,1,14,1", kCannotStart, nullptr},
      {"values that are not six", "7,1,15,1,14,1\r\n", "7,1,15", kCannotStart, nullptr},
      {"no file", nullptr, nullptr, 53, nullptr},
      {"a colour out of range in the file", "7,1,40,1,14,1\r\n", nullptr, 5, nullptr},
      {"a file cut short", "7,1,15\r\n", nullptr, 62, nullptr},
  };
  for (const Case& c : cases) {
    testing_support::TestMachine pc;
    if (c.file) pc.folder.Write("VCRAFT.CFG", c.file);
    CommandLine line;
    line.action = CommandLine::Action::Contrast;
    line.values_given = c.values != nullptr;
    if (c.values) line.values = c.values;
    const Ending ending = RunWithoutScreen(line, Invocation{}, pc.machine, pc.files, no_hold);
    EXPECT_EQ(ending.status, c.status) << c.what << ": " << ending.error;
    if (c.lines) {
      EXPECT_EQ(ending.error, "") << c.what;
      EXPECT_EQ(ending.output, std::optional<std::string>(c.lines)) << c.what;
    } else {
      EXPECT_FALSE(ending.output.has_value()) << c.what;
      // The words and status of --set with those values, or of --show.
      line.action = c.values ? CommandLine::Action::Set : CommandLine::Action::Show;
      const Ending other = RunWithoutScreen(line, Invocation{}, pc.machine, pc.files, holding);
      EXPECT_FALSE(ending.error.empty()) << c.what;
      EXPECT_EQ(ending.error, other.error) << c.what;
      EXPECT_EQ(ending.status, other.status) << c.what;
    }
    // The file, or its absence, as it was.
    if (c.file) {
      EXPECT_EQ(pc.folder.Read("VCRAFT.CFG"), c.file) << c.what;
    } else {
      EXPECT_EQ(pc.folder.Entries(), std::vector<std::string>{}) << c.what;
    }
  }
}

}  // namespace
}  // namespace shell
