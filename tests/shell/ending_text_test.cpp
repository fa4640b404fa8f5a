#include "shell/ending_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "console/errors.h"
#include "shell/scheme_commands.h"
#include "shell/screenless_run.h"
#include "support/saves_refused.h"
#include "support/test_machine.h"

namespace shell {
namespace {

using pc::Key;
using Code = Key::Code;

using testing_support::SavesRefused;

std::string LastLine(const std::string& text) {
  const std::size_t end = text.empty() ? 0 : text.size() - 1;
  const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1);
}

TEST(EndingText, AFailedSaveSaysTheColoursInUseAndTheCommandThatSavesThem) {
  const Invocation posix{"vcraft-colors", "/home/ann/my cv", Quoting::Posix};
  const Invocation windows{"vcraft-colors.exe", "C:\\Users\\ann\\my cv", Quoting::Windows};
  struct Case {
    const char* what;
    const char* file;  // VCRAFT.CFG at start-up, if any
    bool refused;      // every save is refused
    const char* typed;  // after F1, then F10 and `after`; nullptr: --set 4,0,15,2.5,14,3
    const char* after;
    int status;
    const char* scheme;  // the colours said to be unsaved; nullptr: no such line
  };
  const Case cases[] = {
      {"F10 after new colours were typed", "7,1,15,1,14,1\r\n", true, "4,0,15,2,14,3\r", "", 70, "4,0,15,2,14,3"},
      {"F10 with the colours read", "7,1,15,1,14,1\r\n", true, "", "", 70, "7,1,15,1,14,1"},
      {"F10 during a refused entry: the colours in use", "7,1,15,1,14,1\r\n", true, "4,99,15,2,14,3", "\r", 70,
       "7,1,15,1,14,1"},
      {"--set", "7,1,15,1,14,1\r\n", true, nullptr, "", 70, "4,0,15,2.5,14,3"},
      {"--set, no file before", nullptr, true, nullptr, "", 70, "4,0,15,2.5,14,3"},
      {"F10 that saved", "7,1,15,1,14,1\r\n", false, "4,0,15,2,14,3\r", "", 0, nullptr},
      {"--set that saved", "7,1,15,1,14,1\r\n", false, nullptr, "", 0, nullptr},
      {"no file at start-up: nothing was typed", nullptr, true, "", "", 53, nullptr},
      {"a colour out of range in the file", "7,1,40,1,14,1", true, "", "", 5, nullptr},
  };
  for (const Case& c : cases) {
    testing_support::TestMachine pc;
    if (c.file) pc.folder.Write("VCRAFT.CFG", c.file);
    SavesRefused refusing(pc.files);
    pc::FileSystem& files = c.refused ? static_cast<pc::FileSystem&>(refusing) : pc.files;
    Outcome outcome;
    std::string text, windows_text;
    if (c.typed) {
      if (*c.typed) {
        pc.backend.KeyWhenWaiting(Key::Of(Code::F1));
        pc.backend.TypeWhenWaiting(c.typed);
      }
      pc.backend.KeyWhenWaiting(Key::Of(Code::F10));
      if (*c.after) pc.backend.TypeWhenWaiting(c.after);
      Program program(pc.machine, files);
      try {
        outcome = program.Run();
      } catch (const testing_support::ScriptExhausted&) {
        ADD_FAILURE() << c.what << ": the program did not end";
        continue;
      }
      text = OutcomeText(outcome, posix);
      windows_text = OutcomeText(outcome, windows);
    } else {
      CommandLine line;
      line.action = CommandLine::Action::Set;
      line.values = "4,0,15,2.5,14,3";
      const auto save = [](const std::function<void()>& body) { body(); };
      const Ending ending = RunWithoutScreen(line, posix, pc.machine, files, save);
      outcome.status = ending.status;
      text = ending.error;
      windows_text = RunWithoutScreen(line, windows, pc.machine, files, save).error;
    }
    EXPECT_EQ(outcome.status, c.status) << c.what << ": " << text;
    if (!c.scheme) {
      EXPECT_EQ(text.find("were not saved"), std::string::npos) << c.what << ": " << text;
      continue;
    }
    const std::string scheme = c.scheme;
    // The report and its sentence come first, as they were.
    EXPECT_EQ(text.rfind("Error 70  at pgm-ctr: 4140\nvcraft-colors: VCRAFT.CFG in the folder " + pc.files.Folder() +
                             " was kept locked by another program, so it was not saved\n",
                         0),
              0u)
        << c.what << ": " << text;
    EXPECT_EQ(LastLine(text), "vcraft-colors: the colours in use, " + scheme +
                                  ", were not saved; to save them: vcraft-colors --set " + scheme +
                                  " '/home/ann/my cv'\n")
        << c.what;
    EXPECT_EQ(LastLine(windows_text), "vcraft-colors: the colours in use, " + scheme +
                                          ", were not saved; to save them: vcraft-colors.exe --set \"" + scheme +
                                          "\" \"C:\\Users\\ann\\my cv\"\n")
        << c.what;
    // The command's values are the very colours.
    std::string error;
    const auto again = ParseSchemeValues(scheme, error);
    ASSERT_TRUE(again.has_value()) << error;
    EXPECT_EQ(WrittenForm(*again), scheme);
  }
}

TEST(EndingText, TheCommandNamesTheProgramAsRunAndTheFolderAsGiven) {
  struct Case {
    const char* program_path;
    bool folder_given;
    const char* folder;
    Quoting quoting;
    const char* program;
    const char* shown_folder;
  };
  const Case cases[] = {
      {"vcraft-colors", true, "cv", Quoting::Posix, "vcraft-colors", "cv"},
      {"/usr/bin/vcraft-colors", false, ".", Quoting::Posix, "vcraft-colors", "/started/in"},
      {"build/vcraft-colors", true, ".", Quoting::Posix, "vcraft-colors", "."},
      {"/opt/cv/bin/vcraft-colors-1.1", true, "/home/ann/cv", Quoting::Posix, "vcraft-colors-1.1", "/home/ann/cv"},
      {"", false, ".", Quoting::Posix, "vcraft-colors", "/started/in"},
      {"/usr/bin/", false, ".", Quoting::Posix, "vcraft-colors", "/started/in"},
      {"-sh", false, ".", Quoting::Posix, "vcraft-colors", "/started/in"},
      {"my colours", false, ".", Quoting::Posix, "vcraft-colors", "/started/in"},
      {"bin\\vcraft-colors", false, ".", Quoting::Posix, "vcraft-colors", "/started/in"},
      {"C:\\Tools\\vcraft-colors.exe", true, "D:\\CV", Quoting::Windows, "vcraft-colors.exe", "D:\\CV"},
      {".\\vcraft-colors", false, ".", Quoting::Windows, "vcraft-colors", "/started/in"},
  };
  for (const Case& c : cases) {
    CommandLine line;
    line.folder = c.folder;
    line.folder_given = c.folder_given;
    const Invocation invocation = InvocationOf(c.program_path, line, "/started/in", c.quoting);
    EXPECT_EQ(invocation.program, c.program) << c.program_path;
    EXPECT_EQ(invocation.folder, c.shown_folder) << c.program_path;
    EXPECT_EQ(invocation.quoting, c.quoting) << c.program_path;
  }
}

TEST(EndingText, AFolderThatIsNotThereIsSaidPlainly) {
  EXPECT_EQ(FolderFailureText("/home/ann/cv", {pc::FileError::NotFound, pc::FileStep::Open, "No such file or directory"}),
            "vcraft-colors: the folder /home/ann/cv does not exist\n");
  EXPECT_EQ(FolderFailureText("cv\x1b[2J", {pc::FileError::NotFound, pc::FileStep::Open, "No such file or directory"}),
            "vcraft-colors: the folder cv\\e[2J does not exist\n");
  EXPECT_EQ(FolderFailureText("notes.txt", {pc::FileError::Other, pc::FileStep::Open, "Not a directory"}),
            "vcraft-colors: cannot use the folder notes.txt: Not a directory\n");
}

TEST(EndingText, OutcomeSaysTheReportItsSentenceAndTheWarning) {
  struct Case {
    const char* what;
    Outcome outcome;
    const char* text;
  };
  const Case cases[] = {
      {"a clean end says nothing", Outcome{}, ""},
      {"the report loses the blanks after its location",
       Outcome{61, "Disk full in line 40 of module SETUP  ", "no room left on the disk", {}, {}, {}},
       "Disk full in line 40 of module SETUP\nvcraft-colors: no room left on the disk\n"},
      {"blanks inside the report stay", Outcome{57, " Device I/O error ", "the disk failed", {}, {}, {}},
       " Device I/O error\nvcraft-colors: the disk failed\n"},
      {"a saved scheme's warning", Outcome{0, {}, {}, "the folder could not be synced", {}, {}},
       "vcraft-colors: warning: the folder could not be synced\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(OutcomeText(c.outcome, Invocation{}), c.text) << c.what;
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

  for (const auto action : {CommandLine::Action::Run, CommandLine::Action::Show, CommandLine::Action::Set,
                            CommandLine::Action::Contrast}) {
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
  const Ending set = RunWithoutScreen(line, Invocation{}, pc.machine, pc.files, [&](const std::function<void()>& save) {
    held = true;
    save();
    inside_hold = pc.folder.Read("VCRAFT.CFG");
  });
  EXPECT_TRUE(held);
  EXPECT_EQ(set.status, 0) << set.error;
  EXPECT_EQ(inside_hold, pc.folder.Read("VCRAFT.CFG"));
  EXPECT_NE(inside_hold, "7,1,15,1,14,1\r\n");

  line.action = CommandLine::Action::Show;
  const Ending shown = RunWithoutScreen(line, Invocation{}, pc.machine, pc.files, [](const std::function<void()>&) {
    ADD_FAILURE() << "--show holds nothing";
  });
  EXPECT_EQ(shown.status, 0) << shown.error;
  ASSERT_TRUE(shown.output.has_value());
  EXPECT_EQ(shown.output->rfind("2,0,3,0,4,0", 0), 0u) << *shown.output;

  line.action = CommandLine::Action::Set;
  line.values = "not a scheme";
  const Ending bad = RunWithoutScreen(line, Invocation{}, pc.machine, pc.files, [](const std::function<void()>&) {
    ADD_FAILURE() << "nothing to save";
  });
  EXPECT_EQ(bad.status, kCannotStart);
  EXPECT_EQ(bad.error.rfind("vcraft-colors: ", 0), 0u) << bad.error;
}

}  // namespace
}  // namespace shell
