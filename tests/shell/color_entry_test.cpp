// F1: the chart window over the preview and the typed line of six values.

#include <gtest/gtest.h>

#include <array>

#include "shell/locations.h"
#include "support/cell_offset.h"
#include "support/screen_dump.h"
#include "support/test_machine.h"

namespace shell {
namespace {

using pc::Key;
using testing_support::ProgramRun;
using Code = Key::Code;

const Key kF1 = Key::Of(Code::F1), kF3 = Key::Of(Code::F3), kF10 = Key::Of(Code::F10);
constexpr const char* kPrompt = "   Enter six color values seperated by comma's (0-15) ";
constexpr const char* kHint = "  .....   enter 0,15,15,0,15,0  for Monochrome monitor    ......";

using Values = std::array<float, 6>;

// A program that has shown the preview, then gets F1.
struct EntryRun : ProgramRun {
  EntryRun() { backend.KeyWhenWaiting(kF1); }
};

TEST(ColorEntry, TheChartWindowOverThePreviewWaitsForTheLine) {
  EntryRun run;
  run.Run();
  ASSERT_FALSE(run.Ended());
  testing_support::ExpectGoldenScreen(run, "chart_open");
  EXPECT_EQ(run.Text(4, 10, 17), "\xD6\xC4" "Colors");
  EXPECT_EQ(run.Text(12, 17, 43), "7  White      15 High White");
  EXPECT_EQ(run.Text(21, 10, 73), kHint);
  EXPECT_EQ(run.Text(22, 1, 54), kPrompt);
  EXPECT_EQ(run.Text(22, 55, 78), std::string(24, ' '));
  EXPECT_TRUE(run.AllAttr(22, 1, 78, 0x0F));
  EXPECT_EQ(run.machine.CursorRow(), 22);
  EXPECT_EQ(run.machine.CursorColumn(), 55);
  EXPECT_TRUE(run.machine.CursorVisible());
  EXPECT_EQ(run.program.WindowStack().Data().WindowCount, 1);
}

TEST(ColorEntry, TypedValuesGoIntoTheSchemeAndThePreviewTakesThem) {
  EntryRun run;
  run.backend.TypeWhenWaiting("0,15,15,0,15,0\r");
  run.Run();
  ASSERT_FALSE(run.Ended());
  EXPECT_EQ(run.program.Scheme().Values(), (Values{0, 15, 15, 0, 15, 0}));
  EXPECT_EQ(run.program.WindowStack().Data().WindowCount, 0);
  testing_support::ExpectGoldenScreen(run, "after_entry");
  EXPECT_TRUE(run.AllAttr(3, 22, 60, 0x70));  // title black on white
  EXPECT_TRUE(run.AllAttr(6, 24, 43, 0x0F));
  EXPECT_TRUE(run.AllAttr(6, 5, 20, 0x0F));
  EXPECT_TRUE(run.AllAttr(7, 1, 80, 0x1F));   // the start-up clear keeps its background
  EXPECT_EQ(run.Text(21, 10, 73), kHint);     // left over: no pass writes there
  EXPECT_EQ(run.Text(22, 1, 2), "  ");
  EXPECT_TRUE(run.AllAttr(22, 1, 2, 0x0F));
}

TEST(ColorEntry, TheLineIsScannedIntoSixValues) {
  struct Case {
    const char* typed;
    Values values;
  };
  const Case cases[] = {
      {"\r", {0, 0, 0, 0, 0, 0}},
      {"7,1,15\r", {7, 1, 15, 0, 0, 0}},
      {"7,x,15,1,14,1\r", {7, 0, 0, 0, 0, 0}},
      {"7 1 15 1 14 1\r", {7, 1, 15, 1, 14, 1}},
      {"7.6,1,15,1,14,1\r", {7.6f, 1, 15, 1, 14, 1}},
  };
  for (const Case& c : cases) {
    EntryRun run;
    run.backend.TypeWhenWaiting(c.typed);
    run.Run();
    ASSERT_FALSE(run.Ended()) << c.typed;
    EXPECT_EQ(run.program.Scheme().Values(), c.values) << c.typed;
  }
}

TEST(ColorEntry, AllZeroLeavesOnlyTheStatusLineVisible) {
  EntryRun run;
  run.backend.TypeWhenWaiting("\r");
  run.Run();
  EXPECT_TRUE(run.AllAttr(3, 22, 60, 0x00));
  EXPECT_TRUE(run.AllAttr(8, 24, 58, 0x00));
  EXPECT_TRUE(run.AllAttr(22, 3, 78, 0x0F));
}

TEST(ColorEntry, KeysTypedDuringThePreviewStartTheLine) {
  ProgramRun run;
  for (char c : std::string("7,1,1")) run.backend.KeyWhenWaiting(Key::Character(static_cast<std::uint8_t>(c)));
  run.backend.KeyWhenWaiting(kF1);
  run.backend.TypeWhenWaiting("5,1,14,1\r");
  run.Run();
  EXPECT_EQ(run.program.Scheme().Values(), (Values{7, 1, 15, 1, 14, 1}));

  ProgramRun early;  // an Enter among them ends the line at once
  early.backend.TypeWhenWaiting("3,4\r9");
  early.backend.KeyWhenWaiting(kF1);
  early.Run();
  EXPECT_EQ(early.program.Scheme().Values(), (Values{3, 4, 0, 0, 0, 0}));
  EXPECT_EQ(early.program.Console().BufferedKeys(), 1u);  // the 9 waits for the next entry
}

TEST(ColorEntry, F10DuringTheEntrySavesTheTypedValuesWhenEnterEndsTheLine) {
  EntryRun run;
  run.backend.TypeWhenWaiting("0,15,15");
  run.backend.KeyWhenWaiting(kF10);
  run.backend.TypeWhenWaiting(",0,15,0\r");
  run.Run();
  ASSERT_TRUE(run.Ended());
  EXPECT_EQ(run.outcome->status, 0);
  EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), "0,15,15,0,15,0\r\n");
  // Serviced before the window closed, in the 15 on 0 of the entry.
  EXPECT_EQ(run.program.WindowStack().Data().WindowCount, 1);
  EXPECT_TRUE(run.AllAttr(1, 1, 80, 0x0F));
}

TEST(ColorEntry, F3DuringOrAfterTheEntryDropsTheTypedValues) {
  for (bool during : {true, false}) {
    EntryRun run;
    run.backend.TypeWhenWaiting("0,15");
    if (during) run.backend.KeyWhenWaiting(kF3);
    run.backend.TypeWhenWaiting(",15,0,15,0\r");
    if (!during) run.backend.KeyWhenWaiting(kF3);
    run.Run();
    ASSERT_TRUE(run.Ended());
    EXPECT_EQ(run.outcome->status, 0);
    EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
  }
}

TEST(ColorEntry, F1DuringTheEntryRunsItAgainAfterItCloses) {
  EntryRun run;
  run.backend.KeyWhenWaiting(kF1);
  run.backend.TypeWhenWaiting("1,2,3,4,5,6\r");
  run.Run();
  ASSERT_FALSE(run.Ended());
  EXPECT_EQ(run.program.Scheme().Values(), (Values{1, 2, 3, 4, 5, 6}));
  // The second entry has opened its window and waits for its line.
  EXPECT_EQ(run.program.WindowStack().Data().WindowCount, 1);
  EXPECT_EQ(run.Text(22, 1, 54), kPrompt);
  EXPECT_EQ(run.Text(4, 12, 17), "Colors");
}

TEST(ColorEntry, F1InTheMiddleOfAnItemWritesItsTextInThePairStillToCome) {
  // Item 2 (the name's value): value pair, position, value pair, output.
  struct Case {
    int location;
    std::uint8_t attribute;  // on row 23
    const char* why;
  };
  const Case cases[] = {
      {location::PreviewStep(2, 2), 0x1F, "a colour step of the item was still to come: its own pair"},
      {location::PreviewOutput(2), 0x0F, "after its last colour step: the entry's 15 on 0"},
  };
  for (const Case& c : cases) {
    ProgramRun run;
    run.backend.KeyAtLocation(c.location, kF1);
    run.backend.TypeWhenWaiting("7,2,15,1,14,1\r");
    run.Run();
    ASSERT_FALSE(run.Ended()) << c.why;
    EXPECT_EQ(run.Text(23, 1, 20), "John Doe            ") << c.why;
    EXPECT_TRUE(run.AllAttr(23, 1, 20, c.attribute)) << c.why;
    EXPECT_EQ(run.Text(6, 24, 43), "John Doe            ") << c.why;
    EXPECT_TRUE(run.AllAttr(3, 22, 60, 0x27)) << c.why;
  }
}

TEST(ColorEntry, F1AtAnyItemsOutputLeavesThatItemsTextOnRow23) {
  // Every item of the preview, in its order: F1 serviced just before the
  // item's output writes its text once at the entry's cursor, row 23, in 15
  // on 0, and the next pass draws it in its place.
  struct Item {
    int row, column;
    std::string text;
  };
  const std::string title = "\xDB\xB2\xB1\xB1\xB0\xB0 Vitacrafter Personal Data \xB0\xB0\xB1\xB1\xB2\xDB";
  const Item items[] = {
      {3, 22, title},
      {6, 24, "John Doe            "},  {6, 5, "Name          : "},
      {8, 24, "14 Pine Street                     "}, {8, 5, "Street        : "},
      {10, 24, "Anywhere            "}, {10, 5, "City           : "},
      {12, 24, "New York    "},         {12, 5, "State         : "},
      {14, 24, "00001"},                {14, 5, "Zip Code      : "},
      {16, 24, "353-555-4598"},         {16, 5, "Home Tel.     : "},
      {18, 24, "555-555-0199"},         {18, 5, "Work Tel      : "},
      {22, 3, "Tarvo Summer 1988   f1 Change Colors   f3  Quit No Save    f10 Quit And Save"},
  };
  for (int n = 1; n <= 16; ++n) {
    const Item& item = items[n - 1];
    const int last = static_cast<int>(item.text.size());
    ProgramRun run;
    run.backend.KeyAtLocation(location::PreviewOutput(n), kF1);
    run.backend.TypeWhenWaiting("7,2,15,1,14,1\r");
    run.Run();
    ASSERT_FALSE(run.Ended()) << n;
    EXPECT_EQ(run.Text(23, 1, last), item.text) << "item " << n;
    EXPECT_TRUE(run.AllAttr(23, 1, last, 0x0F)) << "item " << n;
    EXPECT_EQ(run.Text(item.row, item.column, item.column + last - 1), item.text) << "item " << n;
  }
}

TEST(ColorEntry, TheChartGrowsOutOfItsCentreFrameByFrameOnTheDisplay) {
  EntryRun run;
  run.backend.KeepFrames();
  run.Run();
  // The top-left corner of each growth step, as the display showed them.
  const std::pair<int, int> corners[] = {{7, 22}, {6, 18}, {5, 14}, {4, 10}};
  std::vector<int> seen;
  for (const auto& frame : run.backend.Frames()) {
    for (int i = 0; i < 4; ++i) {
      const auto [row, column] = corners[i];
      if (frame[testing_support::CellOffset(row, column)] == 0xD6 &&
          (seen.empty() || seen.back() != i)) {
        seen.push_back(i);
      }
    }
  }
  EXPECT_GE(seen.size(), 3u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));  // growing, never shrinking
  EXPECT_EQ(seen.back(), 3);
  // About a tenth of a second of emulated retrace time: 1,606 accesses at 200 a frame.
  EXPECT_NEAR(static_cast<double>(run.backend.Fake().Now()), 1606 / 200.0 * 16'688'090, 2 * 16'688'090);
}

TEST(ColorEntry, ClosingTheChartBringsBackEveryCellItAndItsShadowCovered) {
  ProgramRun plain;
  plain.Run();
  EntryRun run;
  run.backend.TypeWhenWaiting("7,1,15,1,14,1\r");
  run.Run();
  // Same scheme: apart from the entry's rows 21-23, the screen is as before.
  for (int row = 1; row <= 25; ++row) {
    if (row >= 21 && row <= 23) continue;
    EXPECT_EQ(run.Text(row), plain.Text(row)) << row;
    for (int column = 1; column <= 80; ++column) EXPECT_EQ(run.Attr(row, column), plain.Attr(row, column));
  }
}

TEST(ColorEntry, ValuesTheScreenCannotShowAreRefusedAndAskedForAgain) {
  const char* bad[] = {"32,1,15,1,14,1", "7,16,15,1,14,1", "7,1,-1,1,14,1", "7,1,15,1,14,1e6",
                       "31.6,1,15,1,14,1", "7,15.5,15,1,14,1"};
  for (const char* typed : bad) {
    EntryRun run;
    run.backend.TypeWhenWaiting(std::string(typed) + "\r");
    run.Run();
    ASSERT_FALSE(run.Ended()) << typed;
    EXPECT_EQ(run.program.Scheme().Values(), (Values{7, 1, 15, 1, 14, 1})) << typed;
    EXPECT_EQ(run.program.WindowStack().Data().WindowCount, 1) << typed;  // still open
    EXPECT_EQ(run.Text(24, 10, 76), "Not changed: foregrounds go from 0 to 31, backgrounds from 0 to 15.") << typed;
    EXPECT_EQ(run.Text(22, 1, 54), kPrompt);
    EXPECT_EQ(run.Text(22, 55, 80), std::string(26, ' ')) << typed;
    EXPECT_EQ(run.machine.CursorColumn(), 55);
  }
  EntryRun run;  // then a good line is taken and the message goes
  run.backend.TypeWhenWaiting("7,16,15,1,14,1\r31,15.4,0,0,0,0\r");
  run.Run();
  EXPECT_EQ(run.program.Scheme().Values(), (Values{31, 15.4f, 0, 0, 0, 0}));
  EXPECT_EQ(run.program.WindowStack().Data().WindowCount, 0);
  EXPECT_EQ(run.Text(24), std::string(80, ' '));
}

TEST(ColorEntry, ARefusedAttemptLeavesNoTrace) {
  // After a refused line and then a good one, every cell and the cursor are
  // what the good line alone leaves. Long lines reach rows 23-25 and scroll.
  const std::string long_bad = "99," + std::string(200, '1');
  const std::string long_good = "7,1,15,1,14,1" + std::string(240, ' ');
  struct Case {
    std::string refused, good;
    int backspaces = 0;  // typed after the good text, before Enter
  };
  const Case cases[] = {
      {"32,1,15,1,14,1", "0,15,15,0,15,0"},
      {long_bad, "0,15,15,0,15,0"},
      {"7,16", long_good},
      {long_bad, long_good},
      {"1e9,1,1,1,1,1", std::string(30, 'x'), 12},
  };
  for (const Case& c : cases) {
    auto type = [&](ProgramRun& run) {
      run.backend.TypeWhenWaiting(c.good);
      for (int i = 0; i < c.backspaces; ++i) run.backend.KeyWhenWaiting(Key::Of(Code::Backspace));
      run.backend.KeyWhenWaiting(Key::Of(Code::Enter));
    };
    EntryRun plain;
    type(plain);
    plain.Run();
    EntryRun run;
    run.backend.TypeWhenWaiting(c.refused + "\r");
    type(run);
    run.Run();
    ASSERT_EQ(run.program.WindowStack().Data().WindowCount, plain.program.WindowStack().Data().WindowCount);
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(run.Text(row), plain.Text(row)) << c.refused << " | row " << row;
      for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(run.Attr(row, column), plain.Attr(row, column)) << c.refused << " | " << row << "," << column;
      }
    }
    EXPECT_EQ(run.machine.CursorRow(), plain.machine.CursorRow());
    EXPECT_EQ(run.machine.CursorColumn(), plain.machine.CursorColumn());
  }
}

TEST(ColorEntry, F1DuringTheStartUpOpensNoChart) {
  // Until the traps are on, F1 is a key like any other: it waits in the
  // keyboard buffer, and the preview comes up without the chart. A file of
  // many records, as when a large file is read.
  std::string records;
  for (int i = 0; i < 50; ++i) records += "1,2,3,4,5,6\r\n";
  records += "7,1,15,1,14,1\r\n";
  const int locations[] = {location::kStartConsole, location::kOpenInput, location::kReadRecord,
                           location::kBindKeys, location::kEnableKeys};
  for (int at : locations) {
    ProgramRun run(records);
    run.backend.KeyAtLocation(at, kF1);
    if (at == location::kReadRecord) run.backend.KeyAtCheckPoint(30, kF1);  // in the middle of the file
    run.Run();
    ASSERT_FALSE(run.Ended()) << at;
    EXPECT_EQ(run.program.Console().HandlerRuns(), 0) << at;
    EXPECT_EQ(run.program.WindowStack().Data().WindowCount, 0) << at;
    EXPECT_EQ(run.Text(22, 3, 21), "Tarvo Summer 1988  ") << at;  // the status line, not the prompt
    EXPECT_EQ(run.Text(4, 10, 17), std::string(8, ' ')) << at;
    EXPECT_FALSE(run.machine.CursorVisible()) << at;
  }
}

TEST(ColorEntry, KeysTypedWhileTheProgramStartsWaitForTheLine) {
  ProgramRun run;
  run.backend.KeyAtCheckPoint(1, Key::Character('3'));  // before the console has started
  run.backend.KeyWhenWaiting(kF1);
  run.backend.TypeWhenWaiting(",4,5,6,7,0\r");
  run.Run();
  EXPECT_EQ(run.program.Scheme().Values(), (Values{3, 4, 5, 6, 7, 0}));
}

}  // namespace
}  // namespace shell
