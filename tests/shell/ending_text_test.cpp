#include "shell/ending_text.h"

#include <gtest/gtest.h>

#include "console/errors.h"
#include "shell/screenless_run.h"
#include "support/test_machine.h"

namespace shell {
namespace {

TEST(EndingText, OutcomeSaysTheReportItsSentenceAndTheWarning) {
  struct Case {
    const char* what;
    Outcome outcome;
    const char* text;
  };
  const Case cases[] = {
      {"a clean end says nothing", Outcome{}, ""},
      {"the report loses the blanks after its location",
       Outcome{61, "Disk full in line 40 of module SETUP  ", "no room left on the disk", {}, 0},
       "Disk full in line 40 of module SETUP\nvcraft-colors: no room left on the disk\n"},
      {"blanks inside the report stay", Outcome{57, " Device I/O error ", "the disk failed", {}, 0},
       " Device I/O error\nvcraft-colors: the disk failed\n"},
      {"a saved scheme's warning", Outcome{0, {}, {}, "the folder could not be synced", 0},
       "vcraft-colors: warning: the folder could not be synced\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(OutcomeText(c.outcome), c.text) << c.what;
}

TEST(EndingText, FailedOutputEndsAsAFullDiskOrAFailedDevice) {
  struct Case {
    pc::FileError error;
    int status;
  };
  const Case cases[] = {
      {pc::FileError::Full, console::kDiskFull},
      {pc::FileError::TooLarge, console::kDiskFull},
      {pc::FileError::Device, console::kDeviceIoError},
      {pc::FileError::Denied, console::kDeviceIoError},
      {pc::FileError::Other, console::kDeviceIoError},
  };
  for (const Case& c : cases) {
    const pc::FileStatus written(c.error, pc::FileStep::Write, "Broken pipe");
    EXPECT_EQ(OutputFailureStatus(written), c.status) << static_cast<int>(c.error);
  }
  EXPECT_EQ(OutputFailureText(pc::FileStatus(pc::FileError::Full, pc::FileStep::Write, "No space left on device")),
            "vcraft-colors: standard output could not be written (No space left on device)\n");
}

TEST(EndingText, AnswersHelpVersionAndABadLineAtOnce) {
  CommandLine line;
  line.action = CommandLine::Action::Version;
  const auto version = AnswerAtOnce(line, "1.2.3");
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->output, "vcraft-colors 1.2.3\n");
  EXPECT_EQ(version->status, 0);

  line.action = CommandLine::Action::Usage;
  line.error = "unknown option --frob";
  const auto usage = AnswerAtOnce(line, "1.2.3");
  ASSERT_TRUE(usage.has_value());
  EXPECT_EQ(usage->status, kCannotStart);
  EXPECT_EQ(usage->error, "vcraft-colors: unknown option --frob; see vcraft-colors --help\n");
  EXPECT_FALSE(usage->output.has_value());

  for (const auto action : {CommandLine::Action::Run, CommandLine::Action::Show, CommandLine::Action::Set}) {
    line.action = action;
    EXPECT_FALSE(AnswerAtOnce(line, "1.2.3").has_value());
  }
}

TEST(ScreenlessRun, SavesOnlyWhileEndsAreHeldAndShowsWhatItRead) {
  testing_support::TestMachine pc;
  pc.folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
  CommandLine line;
  line.action = CommandLine::Action::Set;
  line.values = "2,0,3,0,4,0";
  bool held = false;
  std::string inside_hold;
  const Ending set = RunWithoutScreen(line, pc.machine, pc.files, [&](const std::function<void()>& save) {
    held = true;
    save();
    inside_hold = pc.folder.Read("VCRAFT.CFG");
  });
  EXPECT_TRUE(held);
  EXPECT_EQ(set.status, 0) << set.error;
  EXPECT_EQ(inside_hold, pc.folder.Read("VCRAFT.CFG"));
  EXPECT_NE(inside_hold, "7,1,15,1,14,1\r\n");

  line.action = CommandLine::Action::Show;
  const Ending shown = RunWithoutScreen(line, pc.machine, pc.files, [](const std::function<void()>&) {
    ADD_FAILURE() << "--show holds nothing";
  });
  EXPECT_EQ(shown.status, 0) << shown.error;
  ASSERT_TRUE(shown.output.has_value());
  EXPECT_EQ(shown.output->rfind("2,0,3,0,4,0", 0), 0u) << *shown.output;

  line.action = CommandLine::Action::Set;
  line.values = "not a scheme";
  const Ending bad = RunWithoutScreen(line, pc.machine, pc.files, [](const std::function<void()>&) {
    ADD_FAILURE() << "nothing to save";
  });
  EXPECT_EQ(bad.status, kCannotStart);
  EXPECT_EQ(bad.error.rfind("vcraft-colors: ", 0), 0u) << bad.error;
}

}  // namespace
}  // namespace shell
