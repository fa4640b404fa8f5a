// Edges of what the program reads and is told: numbers in the file with the
// double-precision exponent mark or too many digits, the last values and
// options of the command line, controls in names, and a save that runs out
// of memory before the file layer is reached.

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "shell/scheme_commands.h"
#include "support/test_machine.h"
#include "text/printable.h"

namespace shell {
namespace {

using pc::Key;
using testing_support::ProgramRun;
using Code = Key::Code;

TEST(FileNumbers, TheExponentMarkDReadsAsEAndTwentyDigitsOverflow) {
  struct Case {
    const char* contents;
    int status;           // as --show ends
    const char* written;  // what it prints, when it ends with 0
  };
  const Case cases[] = {
      {"1D1,1,15,1,14,1\r\n", 0, "10,1,15,1,14,1"},
      {"1d1,1,15,1,14,1\r\n", 0, "10,1,15,1,14,1"},
      {"1E1,1,15,1,14,1\r\n", 0, "10,1,15,1,14,1"},
      {"7,1,15,1,14,1.5D+1\r\n", 0, "7,1,15,1,14,15"},
      {"7,1,15,1,14,25D-1\r\n", 0, "7,1,15,1,14,2.5"},
      // 2^64 + 1 and 10^19: beyond 16 bits, whatever 64 bits would wrap them to.
      {"18446744073709551617,1,15,1,14,1\r\n", 6, ""},
      {"7,1,15,1,14,10000000000000000000\r\n", 6, ""},
  };
  for (const Case& c : cases) {
    ProgramRun run(std::string(c.contents));
    std::string written;
    const Outcome outcome = run.program.ShowScheme(written);
    EXPECT_EQ(outcome.status, c.status) << c.contents << outcome.sentence;
    if (c.status == 0) {
      EXPECT_EQ(written, c.written) << c.contents;
    }
  }
}

TEST(CommandLineEdges, ASeventhValueAnOptionNamedAfterTheEndAndAnEmptySet) {
  const std::string shape =
      "--set takes six numbers separated by commas, in the order T,t,V,v,L,l, for example 7,1,15,1,14,1";
  // A seventh value is too many, whatever it is: no role past the sixth is named.
  for (const char* values : {"1,1,1,1,1,1,99", "1,1,1,1,1,1,-1", "1,1,1,1,1,1,x", "7,1,15,1,14,1,"}) {
    std::string error;
    EXPECT_EQ(ParseSchemeValues(values, error), std::nullopt) << values;
    EXPECT_EQ(error, shape) << values;
  }
  struct Case {
    std::vector<std::string_view> arguments;
    CommandLine::Action action;
    std::string folder, values;
  };
  const Case cases[] = {
      {{"--", "--"}, CommandLine::Action::Run, "--", ""},
      {{"--show", "--", "--"}, CommandLine::Action::Show, "--", ""},
      {{"--set="}, CommandLine::Action::Set, ".", ""},
      {{"--set=", "cv"}, CommandLine::Action::Set, "cv", ""},  // the folder is not taken for the values
  };
  for (const Case& c : cases) {
    std::string shown;
    for (auto a : c.arguments) shown += std::string(a) + " ";
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action) << shown << line.error;
    EXPECT_EQ(line.folder, c.folder) << shown;
    EXPECT_EQ(line.values, c.values) << shown;
  }
  std::string error;
  EXPECT_EQ(ParseSchemeValues("", error), std::nullopt);
  EXPECT_EQ(error, shape + "; '' is not a number");
}

TEST(PrintableEdges, EveryC1ControlIsEscapedAndTheFirstCharacterAfterThemIsNot) {
  EXPECT_EQ(text::Printable("\xC2\x80"), "?");
  EXPECT_EQ(text::Printable("xterm\xC2\x9F" "1"), "xterm?1");  // the last C1 control, APC
  EXPECT_EQ(text::Printable("\x9F"), "?");
  EXPECT_EQ(text::Printable("\xC2\xA0\xC3\x87"), "\xC2\xA0\xC3\x87");  // no-break space, C cedilla
}

// The file layer is never reached: the record could not be made.
struct NoMemoryForTheRecord : testing_support::FaultyFileSystem {
  using FaultyFileSystem::FaultyFileSystem;
  pc::FileStatus Replace(const std::string&, std::string_view) override { throw std::bad_alloc(); }
};

TEST(SaveOutOfMemory, SaysNoFileWasCreatedOnlyWhereNoneExisted) {
  for (bool existed : {true, false}) {
    testing_support::BasicProgramRun<testing_support::MachineWithFolder<NoMemoryForTheRecord>> run(
        existed ? std::optional<std::string>("7,1,15,1,14,1\r\n") : std::nullopt);
    std::optional<Outcome> outcome;
    if (existed) {
      run.backend.KeyWhenWaiting(Key::Of(Code::F10));
      run.Run();
      ASSERT_TRUE(run.Ended());
      outcome = run.outcome;
    } else {
      outcome = run.program.SetScheme(ColorScheme{1, 2, 3, 4, 5, 6});
    }
    EXPECT_EQ(outcome->status, 7) << existed;
    const std::string ends = existed ? "; the old file is unchanged" : "; no file was created";
    EXPECT_EQ(outcome->sentence.substr(outcome->sentence.size() - std::min(ends.size(), outcome->sentence.size())), ends)
        << outcome->sentence;
    EXPECT_EQ(run.folder.Entries().size(), existed ? 1u : 0u);
  }
}

}  // namespace
}  // namespace shell
