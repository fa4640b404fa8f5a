#include "console/console.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_machine.h"

namespace console {
namespace {

using pc::Key;
using Code = Key::Code;

struct ConsoleTest : ::testing::Test, testing_support::TestMachine {
  Console console{machine, files};
  void SetUp() override { console.Start(); }

  int ErrorOf(auto&& step) {
    try {
      step();
    } catch (const RuntimeError& error) {
      return error.code;
    }
    return 0;
  }
};

TEST_F(ConsoleTest, ColourSelectionMakesTheAttributeOrFailsWithError5) {
  struct Case {
    int fg, bg;
    int attribute;  // -1: error 5
  };
  const Case cases[] = {
      {7, 0, 0x07},  {15, 1, 0x1F}, {14, 1, 0x1E}, {0, 15, 0x70}, {16, 0, 0x80}, {31, 7, 0xFF},
      {20, 9, 0x94}, {0, 0, 0x00},  {32, 0, -1},   {-1, 0, -1},   {0, 16, -1},  {0, -1, -1},
  };
  for (const Case& c : cases) {
    const int error = ErrorOf([&] { console.SetColors(c.fg, c.bg); });
    if (c.attribute < 0) {
      EXPECT_EQ(error, kIllegalFunctionCall) << c.fg << " on " << c.bg;
    } else {
      EXPECT_EQ(error, 0) << c.fg << " on " << c.bg;
      EXPECT_EQ(console.Attribute(), c.attribute) << c.fg << " on " << c.bg;
    }
  }
}

TEST_F(ConsoleTest, RealColourValuesAreRoundedFirst) {
  console.SetColors(7.5f, 1.4f);
  EXPECT_EQ(console.Attribute(), 0x18);
  console.SetColors(6.5f, 0.5f);
  EXPECT_EQ(console.Attribute(), 0x06);
  EXPECT_EQ(ErrorOf([&] { console.SetColors(31.6f, 0.0f); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([&] { console.SetColors(7.0f, 40000.0f); }), kOverflow);
}

TEST_F(ConsoleTest, CursorPlacementOutsideTheScreenIsError5) {
  for (auto [row, column] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}}) {
    EXPECT_EQ(ErrorOf([&] { console.Locate(row, column); }), kIllegalFunctionCall) << row << "," << column;
  }
  EXPECT_EQ(ErrorOf([&] { console.Locate(25, 80); }), 0);
}

TEST_F(ConsoleTest, PrintWrapsAtColumn80AndALineEndOnRow25Scrolls) {
  console.SetColors(14, 1);
  console.Locate(1, 79);
  console.Print("abc");
  EXPECT_EQ(Text(1, 79, 80), "ab");
  EXPECT_EQ(Char(2, 1), 'c');
  EXPECT_EQ(Attr(2, 1), 0x1E);
  EXPECT_EQ(console.CursorRow(), 2);
  EXPECT_EQ(console.CursorColumn(), 2);

  console.Locate(1, 1);
  console.PrintLine(std::string(80, 'x'));  // exactly one row: the line end adds no blank row
  EXPECT_EQ(console.CursorRow(), 2);
  EXPECT_EQ(console.CursorColumn(), 1);

  console.Locate(25, 1);
  console.Print("bottom");
  console.SetColors(7, 0);
  console.EndLine();
  EXPECT_EQ(Text(24, 1, 6), "bottom");
  EXPECT_EQ(Text(25, 1, 6), "      ");
  EXPECT_EQ(Attr(25, 1), 0x07);
  EXPECT_EQ(console.CursorRow(), 25);
}

TEST_F(ConsoleTest, ClearScreenUsesTheCurrentColours) {
  console.SetColors(15, 1);
  console.Cls();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(Text(row), std::string(80, ' '));
    EXPECT_TRUE(AllAttr(row, 1, 80, 0x1F));
  }
  EXPECT_EQ(console.CursorRow(), 1);
  EXPECT_EQ(console.CursorColumn(), 1);
}

TEST_F(ConsoleTest, LineInputEditsEchoesAndScans) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::string echoed;
    std::vector<float> values;
  };
  const Key bs = Key::Of(Code::Backspace), left = Key::Of(Code::Left), esc = Key::Of(Code::Escape),
            enter = Key::Of(Code::Enter);
  const auto pick = [](int number) { return Key::PickedValue(static_cast<std::uint8_t>(number)); };
  auto text = [](const char* s) {
    std::vector<Key> keys;
    for (; *s; ++s) keys.push_back(Key::Character(static_cast<std::uint8_t>(*s)));
    return keys;
  };
  auto join = [](std::vector<std::vector<Key>> parts) {
    std::vector<Key> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const Case cases[] = {
      {"plain", join({text("7,1,15,1,14,1"), {enter}}), "7,1,15,1,14,1", {7, 1, 15, 1, 14, 1}},
      {"backspace", join({text("7,9"), {bs}, text("1"), {enter}}), "7,1", {7, 1, 0, 0, 0, 0}},
      {"left arrow", join({text("77"), {left}, {enter}}), "7", {7, 0, 0, 0, 0, 0}},
      {"esc erases the line", join({text("5,5"), {esc}, text("3"), {enter}}), "3", {3, 0, 0, 0, 0, 0}},
      {"backspace on an empty line", join({{bs, bs}, text("2"), {enter}}), "2", {2, 0, 0, 0, 0, 0}},
      {"untrapped function keys do nothing", join({{Key::Of(Code::F1)}, text("4"), {enter}}), "4",
       {4, 0, 0, 0, 0, 0}},
      // Values picked with the mouse: a comma first unless the line is empty
      // or ends with a comma or a blank.
      {"picked values", join({{pick(4), pick(0), pick(15), pick(2), pick(14), pick(3)}, {enter}}), "4,0,15,2,14,3",
       {4, 0, 15, 2, 14, 3}},
      {"picked after typed text", join({text("7"), {pick(1)}, text(","), {pick(13)}, text(" "), {pick(7)}, {enter}}),
       "7,1,13 7", {7, 1, 13, 7, 0, 0}},
      {"picked after a line erased", join({text("9"), {esc, pick(5)}, {enter}}), "5", {5, 0, 0, 0, 0, 0}},
      {"picked after a backspace", join({text("9,"), {bs, pick(5)}, {enter}}), "9,5", {9, 5, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    testing_support::TestMachine m;
    Console con(m.machine, m.files);
    con.Start();
    con.Cls();
    for (Key key : c.keys) m.backend.KeyWhenWaiting(key);
    con.Locate(22, 1);
    const auto values = con.InputNumbers("> ", 6);
    EXPECT_EQ(values, c.values) << c.what;
    EXPECT_EQ(m.Text(22, 1, 2 + static_cast<int>(c.echoed.size()) + 2), "> " + c.echoed + "  ") << c.what;
    EXPECT_EQ(con.CursorRow(), 23) << c.what;
    EXPECT_EQ(con.CursorColumn(), 1) << c.what;
  }
}

TEST_F(ConsoleTest, LineInputTakesAt255Characters) {
  for (int i = 0; i < 300; ++i) backend.KeyWhenWaiting(Key::Character('1'));
  backend.KeyWhenWaiting(Key::Of(Code::Enter));
  console.Cls();
  const auto values = console.InputNumbers("", 1);
  EXPECT_EQ(values[0], FLT_MAX);  // held at the largest single-precision value
  EXPECT_EQ(Text(4, 1, 15), std::string(15, '1'));  // 255 = 3 rows of 80 and 15
  EXPECT_EQ(Char(4, 16), ' ');
}

TEST_F(ConsoleTest, APickedValueThatNoLongerFitsTheLineIsNotTypedInPart) {
  // 253 characters, then 15 after a comma would make 256: none of it goes in;
  // a 7 after a comma makes 255.
  for (int i = 0; i < 253; ++i) backend.KeyWhenWaiting(Key::Character('1'));
  backend.KeyWhenWaiting(Key::PickedValue(15));
  backend.KeyWhenWaiting(Key::PickedValue(7));
  backend.KeyWhenWaiting(Key::PickedValue(7));
  backend.KeyWhenWaiting(Key::Of(Code::Enter));
  console.Cls();
  console.InputNumbers("", 2);
  EXPECT_EQ(Text(4, 12, 16), "11,7 ");  // 255 = 3 rows of 80 and 15
}

TEST_F(ConsoleTest, TrappedKeysRunLowestNumberFirstAtCheckPoints) {
  std::vector<std::string> ran;
  console.BindKey(Code::F1, [&] { ran.push_back("F1"); });
  console.BindKey(Code::F3, [&] { ran.push_back("F3"); });
  console.BindKey(Code::F10, [&] { ran.push_back("F10"); });
  for (Code key : kTrappableKeys) console.EnableKey(key);
  backend.KeyAtCheckPoint(1, Key::Of(Code::F10));
  backend.KeyAtCheckPoint(1, Key::Of(Code::F3));
  backend.KeyAtCheckPoint(1, Key::Of(Code::F1));
  backend.KeyAtCheckPoint(1, Key::Of(Code::F1));  // two presses while pending are one
  for (int i = 0; i < 5; ++i) console.CheckPoint(100 + i);
  EXPECT_EQ(ran, (std::vector<std::string>{"F1", "F3", "F10"}));
  EXPECT_EQ(console.BufferedKeys(), 0u);
}

TEST_F(ConsoleTest, AHandlersOwnKeyIsHeldUntilItReturns) {
  std::vector<std::string> ran;
  int depth = 0;
  console.BindKey(Code::F1, [&] {
    ran.push_back("F1 begins");
    ++depth;
    console.CheckPoint(1);  // F1 and F3 are pending here: F3 runs, F1 waits
    console.CheckPoint(2);
    --depth;
    ran.push_back("F1 ends");
  });
  console.BindKey(Code::F3, [&] { ran.push_back(depth ? "F3 inside F1" : "F3"); });
  console.EnableKey(Code::F1);
  console.EnableKey(Code::F3);
  backend.KeyAtCheckPoint(1, Key::Of(Code::F1));
  backend.KeyAtCheckPoint(2, Key::Of(Code::F1));
  backend.KeyAtCheckPoint(2, Key::Of(Code::F3));
  console.CheckPoint(10);
  console.CheckPoint(11);
  EXPECT_EQ(ran, (std::vector<std::string>{"F1 begins", "F3 inside F1", "F1 ends", "F1 begins", "F1 ends"}));
}

TEST_F(ConsoleTest, KeysBeforeTheTrapsAreOnGoToTheBufferWhichIsBounded) {
  backend.KeyAtCheckPoint(1, Key::Of(Code::F1));
  for (std::size_t i = 0; i < pc::kKeyboardBufferKeys + 10; ++i) backend.KeyAtCheckPoint(1, Key::Character('a'));
  console.CheckPoint(1);
  EXPECT_EQ(console.BufferedKeys(), pc::kKeyboardBufferKeys);
  // A trapped key still gets through a full buffer.
  bool ran = false;
  console.BindKey(Code::F3, [&] { ran = true; });
  console.EnableKey(Code::F3);
  backend.KeyAtCheckPoint(2, Key::Of(Code::F3));
  console.CheckPoint(2);
  EXPECT_TRUE(ran);
}

TEST_F(ConsoleTest, OnlyTheThreeFunctionKeysCanBeTrapped) {
  bool ran = false;
  console.BindKey(Code::Enter, [&] { ran = true; });
  console.EnableKey(Code::Enter);
  backend.KeyAtCheckPoint(1, Key::Character('7'));
  backend.KeyAtCheckPoint(1, Key::Of(Code::Enter));
  console.CheckPoint(1);
  EXPECT_FALSE(ran);
  EXPECT_EQ(console.InputNumbers("? ", 1), std::vector<float>{7});
}

TEST_F(ConsoleTest, ARequestToEndEndsTheProgramAtTheNextCheckPoint) {
  backend.EndAtCheckPoint(2, pc::EndReason::Terminate);
  console.CheckPoint(1);
  try {
    console.CheckPoint(2);
    FAIL() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.end, pc::EndReason::Terminate);
  }
}

TEST_F(ConsoleTest, NoWindowMessageAndErrorReportText) {
  console.Locate(5, 3);
  const std::string report = console.ShowErrorReport(RuntimeError{53, 4010, ""});
  EXPECT_EQ(report, "Error 53  at pgm-ctr: 4010 ");
  EXPECT_EQ(Text(6, 1, static_cast<int>(report.size())), report);
  EXPECT_TRUE(AllAttr(6, 1, static_cast<int>(report.size()), 0x07));
}

// A folder whose every open and save meets the same failure.
class FailingFiles : public pc::FileSystem {
 public:
  pc::FileStatus failure;
  std::string Folder() const override { return "/cv"; }
  pc::FileStatus Find(std::string_view, std::optional<std::string>& found) override {
    found = "VCRAFT.CFG";
    return {};
  }
  pc::FileStatus Open(const std::string&, std::unique_ptr<pc::InputFile>&) override { return failure; }
  pc::FileStatus Replace(const std::string&, std::string_view) override {
    if (no_memory) throw std::bad_alloc();
    return failure;
  }
  std::string OutOfMemoryReason() const override { return "the host's words for no memory"; }
  bool no_memory = false;
};

TEST(ConsoleFiles, EachKindOfFileFailureHasItsErrorNumberAndItsSentence) {
  using pc::FileError;
  using pc::FileStep;
  struct Case {
    FileError error;
    FileStep step;
    const char* reason;
    int code;
    const char* read;  // what a failed read says
    const char* save;  // and a failed save
  };
  const Case cases[] = {
      {FileError::NotFound, FileStep::Open, "No such file", 53,
       "VCRAFT.CFG in the folder /cv could not be read (No such file)",
       "VCRAFT.CFG could not be saved in the folder /cv (open: No such file); the old file is unchanged"},
      {FileError::Denied, FileStep::Create, "Permission denied", 70,
       "VCRAFT.CFG in the folder /cv could not be read (Permission denied)",
       "VCRAFT.CFG could not be saved in the folder /cv (create: Permission denied); the old file is unchanged"},
      {FileError::ReadOnly, FileStep::Open, "", 70, nullptr,
       "VCRAFT.CFG in the folder /cv is read-only, so it was not saved"},
      {FileError::Locked, FileStep::Open, "", 70,
       "VCRAFT.CFG in the folder /cv was kept locked by another program, so it was not read",
       "VCRAFT.CFG in the folder /cv was kept locked by another program, so it was not saved"},
      {FileError::ForeignLink, FileStep::Open, "", 70, nullptr,
       "the link /cv/VCRAFT.CFG belongs to guest, not to you or root, so VCRAFT.CFG was not saved through it"},
      {FileError::NotRegular, FileStep::Open, "", 75,
       "VCRAFT.CFG in the folder /cv is not a regular file, so it was not read",
       "VCRAFT.CFG in the folder /cv is not a regular file, so it was not saved"},
      {FileError::Full, FileStep::Write, "Disk full", 61, nullptr,
       "VCRAFT.CFG could not be saved in the folder /cv (write: Disk full); the old file is unchanged"},
      {FileError::TooLarge, FileStep::Write, "File too large", 61, nullptr,
       "VCRAFT.CFG could not be saved in the folder /cv (write: File too large); the old file is unchanged"},
      {FileError::Device, FileStep::Read, "I/O error", 57,
       "VCRAFT.CFG in the folder /cv could not be read (I/O error)",
       "VCRAFT.CFG could not be saved in the folder /cv (keeping the old contents: I/O error); the old file is "
       "unchanged"},
      // The new file's owner and permissions could not be made the old one's.
      {FileError::Denied, FileStep::Owner, "Operation not permitted", 70, nullptr,
       "VCRAFT.CFG could not be saved in the folder /cv (owner and permissions: Operation not permitted); the old "
       "file is unchanged"},
      {FileError::OutOfMemory, FileStep::None, "Out of memory", 7, nullptr,
       "VCRAFT.CFG could not be saved in the folder /cv (Out of memory); the old file is unchanged"},
      {FileError::Other, FileStep::Rename, "Not a directory", 75,
       "VCRAFT.CFG in the folder /cv could not be read (Not a directory)",
       "VCRAFT.CFG could not be saved in the folder /cv (rename: Not a directory); the old file is unchanged"},
  };
  for (const Case& c : cases) {
    testing_support::TestMachine pc;
    FailingFiles files;
    files.failure = {c.error, c.step, c.reason};
    files.failure.link = "/cv/VCRAFT.CFG";
    files.failure.link_owner = "guest";
    Console console(pc.machine, files);
    console.Start();
    if (c.read) {
      try {
        console.OpenInput("VCRAFT.CFG");
        ADD_FAILURE() << "read: " << ::testing::PrintToString(c.error);
      } catch (const RuntimeError& error) {
        EXPECT_EQ(error.code, c.code) << ::testing::PrintToString(c.error);
        EXPECT_EQ(error.sentence, c.read);
      }
    }
    try {
      console.OpenOutput("vcraft.cfg");
      console.WriteNumber(7);
      console.CloseAll();
      ADD_FAILURE() << "save: " << ::testing::PrintToString(c.error);
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, c.code) << ::testing::PrintToString(c.error);
      EXPECT_EQ(error.sentence, c.save);
    }
  }
}

TEST(ConsoleFiles, ASaveWithoutMemoryForItSaysSoInTheHostsWords) {
  testing_support::TestMachine pc;
  FailingFiles files;
  files.no_memory = true;
  Console console(pc.machine, files);
  console.Start();
  console.OpenOutput("vcraft.cfg");
  try {
    console.CloseAll();
    ADD_FAILURE() << "saved";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code, 7);
    EXPECT_EQ(error.sentence,
              "VCRAFT.CFG could not be saved in the folder /cv (the host's words for no memory); the old file is "
              "unchanged");
  }
}

TEST(ConsoleFiles, ASaveWhoseFolderWouldNotSyncStandsWithAWarning) {
  testing_support::TestMachine pc;
  FailingFiles files;
  files.failure.warning = "I/O error";
  Console console(pc.machine, files);
  console.Start();
  console.OpenOutput("vcraft.cfg");
  console.CloseAll();
  EXPECT_EQ(console.Warning(), "VCRAFT.CFG was saved, but the folder /cv could not be synced to disk (I/O error)");
}

}  // namespace
}  // namespace console
