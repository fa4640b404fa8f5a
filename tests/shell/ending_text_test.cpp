#include "shell/ending_text.h"

#include <gtest/gtest.h>

#include "console/errors.h"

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

}  // namespace
}  // namespace shell
