// Clicks on the headless machine: a key's name on the status line is that
// key, an entry of the chart its number, and nothing else is anything.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "shell/locations.h"
#include "support/test_machine.h"

namespace shell {
namespace {

using pc::Key;
using testing_support::ProgramRun;
using Code = Key::Code;
using Values = std::array<float, 6>;

// Where the names stand on row 22, first and last column.
struct Name {
  Code key;
  int first, last;
};
constexpr Name kNames[] = {{Code::F1, 23, 38}, {Code::F3, 42, 57}, {Code::F10, 62, 78}};

// What a run ended in, and the screen and file it left.
struct Result {
  bool ended = false;
  int status = -1;
  std::string file;
  std::array<std::uint8_t, pc::kScreenBytes> shown{};
  Values scheme{};
};

Result Finish(ProgramRun& run) {
  run.Run();
  Result result;
  result.ended = run.Ended();
  if (run.outcome) result.status = run.outcome->status;
  result.file = run.folder.Read("VCRAFT.CFG");
  result.shown = run.backend.Shown();
  result.scheme = run.program.Scheme().Values();
  return result;
}

bool Same(const Result& a, const Result& b) {
  return a.ended == b.ended && a.status == b.status && a.file == b.file && a.shown == b.shown && a.scheme == b.scheme;
}

TEST(Clicks, AKeysNameIsThatKeyAtEveryCheckPointTheKeyIsTakenAt) {
  // The same run with the key and with a click on its name, the press
  // coming at a check point of the second pass (the first has not drawn the
  // status line yet), when the preview waits, or during the entry (F10 is
  // held until the line ends, F1 runs again after it).
  const int locations[] = {location::kRepaint, location::PreviewStep(3, 1), location::PreviewOutput(16),
                           location::kPreviewEnd};
  for (const Name& name : kNames) {
    for (const int column : {name.first, name.last}) {
      for (const int at : locations) {
        const auto press = [&](bool click) {
          ProgramRun run;
          run.backend.AtLocation(at, [&run, &name, at, column, click] {
            if (click) {
              run.backend.ClickAtLocation(at, 22, column);
            } else {
              run.backend.KeyAtLocation(at, Key::Of(name.key));
            }
          });
          run.backend.TypeWhenWaiting("1,2,3,4,5,6\r");
          return Finish(run);
        };
        EXPECT_TRUE(Same(press(true), press(false))) << "key " << int(name.key) << ", column " << column << ", at " << at;
      }
      const auto waiting = [&](bool click) {
        ProgramRun run;
        if (click) {
          run.backend.ClickWhenWaiting(22, column);
        } else {
          run.backend.KeyWhenWaiting(Key::Of(name.key));
        }
        run.backend.TypeWhenWaiting("1,2,3,4,5,6\r");
        return Finish(run);
      };
      const Result clicked = waiting(true);
      EXPECT_TRUE(Same(clicked, waiting(false))) << "key " << int(name.key) << ", column " << column << ", waiting";
      EXPECT_TRUE(clicked.ended || clicked.scheme == (Values{1, 2, 3, 4, 5, 6})) << int(name.key);
    }
  }
}

TEST(Clicks, DuringTheEntryTheStatusLinesRowHoldsThePromptAndNoKeyName) {
  ProgramRun run;
  run.backend.KeyWhenWaiting(Key::Of(Code::F1));
  for (const Name& name : kNames) run.backend.ClickWhenWaiting(22, name.first);
  run.backend.TypeWhenWaiting("1,2,3,4,5,6\r");
  const Result result = Finish(run);
  EXPECT_FALSE(result.ended);
  EXPECT_EQ(result.scheme, (Values{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(run.program.WindowStack().Data().WindowCount, 0) << "F1 ran again";
  EXPECT_EQ(result.file, "7,1,15,1,14,1\r\n");
}

TEST(Clicks, EveryChartEntryTypesItsNumberFromItsFirstColumnToTheEndOfItsName) {
  // The chart's lines stand in columns 17 to 43 of rows 5 to 12: 0 to 7 from
  // column 17, 8 to 15 from column 31. Each entry is clicked on its number
  // (or the blank after it) and on its name's last letter.
  const std::array<const char*, 16> names{"Black", "Blue",    "Green", "Cyan",   "Red",      "Magenta",
                                          "Brown", "White",   "Gray",  "Lgt Blue", "Lgt Green", "Lgt Cyan",
                                          "Lgt Red", "Lgt Mag.", "Yellow", "High White"};
  ProgramRun run;
  run.backend.KeyWhenWaiting(Key::Of(Code::F1));
  std::string expected;
  for (int number = 0; number < 16; ++number) {
    const int row = 5 + number % 8;
    const int first = number < 8 ? 17 : 31;
    const int last = first + 2 + static_cast<int>(std::string(names[static_cast<std::size_t>(number)]).size());
    // The blank after the name, where there is one, is no entry.
    if (last < (number < 8 ? 30 : 43)) run.backend.ClickWhenWaiting(row, last + 1);
    for (const int column : {number % 2 == 0 ? first : first + 2, last}) {
      run.backend.ClickWhenWaiting(row, column);
      expected += (expected.empty() ? "" : ",") + std::to_string(number);
    }
  }
  const Result result = Finish(run);
  ASSERT_FALSE(result.ended);
  EXPECT_EQ(run.Text(22, 55, 80) + run.Text(23, 1, static_cast<int>(expected.size()) - 26), expected);
}

TEST(Clicks, TheFrameTitleAndShadowOfTheChartAndThePreviewAreNothing) {
  ProgramRun run;
  run.backend.KeyWhenWaiting(Key::Of(Code::F1));
  const std::pair<int, int> nothing[] = {{4, 10}, {4, 14}, {4, 30}, {5, 10}, {5, 16}, {5, 44}, {13, 30},
                                         {6, 8},  {3, 30}, {21, 20}, {22, 5}, {22, 60}, {24, 1}, {25, 80}};
  for (const auto& [row, column] : nothing) run.backend.ClickWhenWaiting(row, column);
  run.backend.KeyWhenWaiting(Key::Character('9'));
  const Result result = Finish(run);
  ASSERT_FALSE(result.ended);
  EXPECT_EQ(run.Text(22, 55, 60), "9     ");
  // While the preview shows, the chart's places are the preview's text.
  ProgramRun preview;
  preview.backend.ClickWhenWaiting(9, 17);
  preview.backend.KeyWhenWaiting(Key::Of(Code::F1));
  Finish(preview);
  EXPECT_EQ(preview.Text(22, 55, 60), std::string(6, ' '));
}

}  // namespace
}  // namespace shell
