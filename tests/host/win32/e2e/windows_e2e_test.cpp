// vcraft-colors.exe under Wine on a pseudo-terminal, read through the same
// terminal emulator as the Unix program, and held against that program's
// screens cell for cell: what reaches a terminal through a Windows console
// host. Wine's console host draws a console program onto the terminal with
// ordinary escape sequences; what Wine does not do as Windows does is tested
// at the host's seam instead.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/pty_terminal.h"
#include "support/test_machine.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kUnixProgram = VCRAFT_BINARY;
constexpr const char* kWindowsProgram = VCRAFT_WINDOWS_PROGRAM;
constexpr const char* kWine = VCRAFT_WINE;
constexpr const char* kPrefix = VCRAFT_WINE_PREFIX;
// Wine's console host takes a second or more to show its first output.
constexpr auto kWineStart = 30s;
// The exit status of a program that Ctrl-C ended (0xC000013A), as Unix
// keeps it: its low byte.
constexpr int kEndedByRequest = 0x3A;

constexpr const char* kF1 = "\x1bOP";
constexpr const char* kF3 = "\x1bOR";
constexpr const char* kF10 = "\x1b[21~";

// Wine's menu builder would write desktop entries under HOME, which is the
// test's folder.
const std::map<std::string, std::string> kWineEnvironment{
    {"WINEPREFIX", kPrefix}, {"WINEDEBUG", "-all"}, {"WINEDLLOVERRIDES", "winemenubuilder.exe=d"}};

std::vector<std::string> WineArguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> all{kWindowsProgram};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return all;
}

void StartWindows(PtyTerminal& t, const std::string& folder, const std::vector<std::string>& arguments = {}) {
  t.Start(kWine, folder, kWineEnvironment, WineArguments(arguments));
}

bool PreviewStands(const PtyTerminal& t) {
  return t.Row(22).find("f10 Quit And Save") != std::string::npos &&
         t.Row(18).find("555-555-0199") != std::string::npos;
}

bool ChartStands(const PtyTerminal& t) {
  return t.Row(12).find("15 High White") != std::string::npos && t.Row(13).find("╙") != std::string::npos &&
         t.Row(4).find("Colors") != std::string::npos && t.Screen().find("Enter six color values") != std::string::npos;
}

// Wine's console host (8.0) asks for light grey text (attribute foreground
// 7) as the terminal's default colours, with a reset that also drops the
// background, which it then does not send again while it stays the same.
// So a cell may show the default colours where the Unix program asks for
// grey and for its background; any other colour must be the same. The
// backgrounds themselves are held against the console's own attributes in
// console_driver_e2e_test.cpp.
bool SameAsWineDrawsIt(const Cell& unix_cell, const Cell& wine_cell) {
  if (unix_cell.glyph != wine_cell.glyph) return false;
  const bool foreground = wine_cell.foreground == unix_cell.foreground ||
                          (unix_cell.foreground == 7 && wine_cell.foreground == -1);
  const bool background = wine_cell.background == unix_cell.background || wine_cell.background == -1;
  return foreground && background;
}

// The cells where two screens differ in glyph or colour, as "row,column: ...".
std::vector<std::string> Differences(const PtyTerminal& expected, const PtyTerminal& actual) {
  std::vector<std::string> differences;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const Cell a = expected.At(row, column), b = actual.At(row, column);
      if (!SameAsWineDrawsIt(a, b)) {
        differences.push_back(std::to_string(row) + "," + std::to_string(column) + ": " +
                              std::to_string(a.foreground) + "/" + std::to_string(a.background) + " vs " +
                              std::to_string(b.foreground) + "/" + std::to_string(b.background));
      }
    }
  }
  return differences;
}

std::string Lines(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size() && i < 20; ++i) text += items[i] + "\n";
  return text;
}

// The Unix program and the Windows one side by side, each in its own folder
// with the same file. The Unix one uses the terminal's palette, as Wine's
// console host does.
struct SideBySide {
  testing_support::TempFolder unix_folder, windows_folder;
  PtyTerminal unix_terminal, windows_terminal;

  void Start(const std::string& config) {
    unix_folder.Write("VCRAFT.CFG", config);
    windows_folder.Write("VCRAFT.CFG", config);
    unix_terminal.Start(kUnixProgram, unix_folder.Path(), {}, {"--terminal-palette"});
    StartWindows(windows_terminal, windows_folder.Path());
    ASSERT_TRUE(unix_terminal.WaitUntil([&] { return PreviewStands(unix_terminal); }));
    ASSERT_TRUE(windows_terminal.WaitUntil([&] { return PreviewStands(windows_terminal); }, kWineStart))
        << windows_terminal.Screen() << windows_terminal.Stderr();
    Settle();
  }
  void Settle() {
    unix_terminal.Settle();
    windows_terminal.Settle(300ms);
  }
  void Send(const std::string& keys) {
    unix_terminal.Send(keys);
    windows_terminal.Send(keys);
  }
  void Type(const std::string& text) {
    for (char c : text) Send(std::string(1, c));
  }
  void ExpectSameScreens(const std::string& what) {
    const auto differences = Differences(unix_terminal, windows_terminal);
    EXPECT_TRUE(differences.empty()) << what << ": " << differences.size() << " cells differ\n"
                                     << Lines(differences) << "Unix:\n"
                                     << unix_terminal.Screen() << "Windows:\n"
                                     << windows_terminal.Screen();
  }
};

TEST(SideBySide, ThePreviewIsTheUnixProgramsCellForCell) {
  // The second scheme blinks its title and value foregrounds (16-31).
  for (const std::string config : {"7,1,15,1,14,1\r\n", "30,4,27,1,11,2\r\n"}) {
    SideBySide pair;
    pair.Start(config);
    pair.ExpectSameScreens(config);
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        ASSERT_FALSE(pair.windows_terminal.At(row, column).blink) << "a blinking foreground shows without blink";
      }
    }
    pair.Send(kF3);
    EXPECT_EQ(pair.windows_terminal.Wait(20s), 0) << config;
    EXPECT_EQ(pair.unix_terminal.Wait(), 0);
  }
}

TEST(SideBySide, F1GrowsTheChartTypedValuesAndEnterRecolourAndF10SavesTheSameBytes) {
  SideBySide pair;
  pair.Start("7,1,15,1,14,1\r\n");
  PtyTerminal& windows_terminal = pair.windows_terminal;
  PtyTerminal& unix_terminal = pair.unix_terminal;
  windows_terminal.Send(kF1);
  // The window grows from its middle over several frames, as on the PC: its
  // top left corner is seen inside the place where it ends, at 4,10.
  bool grown = false;
  ASSERT_TRUE(windows_terminal.WaitUntil(
      [&] {
        for (int row = 5; row <= 13; ++row) {
          for (int column = 11; column <= 49; ++column) grown |= windows_terminal.At(row, column).glyph == U'╓';
        }
        return ChartStands(windows_terminal);
      },
      20s))
      << windows_terminal.Screen();
  EXPECT_TRUE(grown) << "the chart window appeared whole, without growing";
  unix_terminal.Send(kF1);
  ASSERT_TRUE(unix_terminal.WaitUntil([&] { return ChartStands(unix_terminal); }));
  pair.Settle();
  pair.ExpectSameScreens("the chart");

  pair.Type("0,15,15,0,15,0");
  ASSERT_TRUE(windows_terminal.WaitForText("(0-15) 0,15,15,0,15,0", 20s)) << windows_terminal.Screen();
  ASSERT_TRUE(unix_terminal.WaitForText("(0-15) 0,15,15,0,15,0"));
  pair.Settle();
  pair.ExpectSameScreens("typed values");
  EXPECT_TRUE(windows_terminal.CursorVisible());

  pair.Send("\r");
  for (PtyTerminal* t : {&unix_terminal, &windows_terminal}) {
    ASSERT_TRUE(t->WaitUntil([t] { return !ChartStands(*t) && PreviewStands(*t) && t->At(3, 22).background == 7; },
                             20s))
        << t->Screen();
  }
  pair.Settle();
  pair.ExpectSameScreens("the preview in the new colours");

  pair.Send(kF10);
  EXPECT_EQ(windows_terminal.Wait(20s), 0) << windows_terminal.Stderr();
  EXPECT_EQ(unix_terminal.Wait(), 0);
  EXPECT_EQ(pair.windows_folder.Read("VCRAFT.CFG"), "0,15,15,0,15,0\r\n");
  EXPECT_EQ(pair.windows_folder.Read("VCRAFT.CFG"), pair.unix_folder.Read("VCRAFT.CFG"));
  EXPECT_EQ(pair.windows_folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
}

struct WindowsProgram {
  testing_support::TempFolder folder;
  PtyTerminal terminal;

  void StartWith(const std::string& config, const std::vector<std::string>& arguments = {}) {
    folder.Write("VCRAFT.CFG", config);
    StartWindows(terminal, folder.Path(), arguments);
    ASSERT_TRUE(terminal.WaitUntil([&] { return PreviewStands(terminal); }, kWineStart))
        << terminal.Screen() << terminal.Stderr();
    terminal.Settle(300ms);
  }
};

TEST(WindowsProgram, F3QuitsAndLeavesTheFileAsItWas) {
  WindowsProgram run;
  PtyTerminal& terminal = run.terminal;
  const testing_support::TempFolder& folder = run.folder;
  run.StartWith("7, 1,15,1,14,1");
  terminal.Send(kF3);
  EXPECT_EQ(terminal.Wait(20s), 0);
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7, 1,15,1,14,1");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
  EXPECT_TRUE(SameModes(terminal.Modes(), terminal.ModesBefore())) << "terminal modes differ";
}

TEST(WindowsProgram, ModifiedFunctionKeysAreTheKeys) {
  // Shift, Ctrl and Alt forms of F1, then of F3, as xterm sends them.
  const char* const f1s[] = {"\x1b[1;2P", "\x1b[1;5P", "\x1b[1;3P", "\x1b[1;8P"};
  for (const char* f1 : f1s) {
    WindowsProgram run;
    run.StartWith("7,1,15,1,14,1\r\n");
    run.terminal.Send(f1);
    EXPECT_TRUE(run.terminal.WaitUntil([&] { return ChartStands(run.terminal); }, 20s)) << run.terminal.Screen();
    run.terminal.Send("\x1b[1;6R");  // Ctrl-Shift-F3: taken once the entry ends
    run.terminal.Send("\r");
    EXPECT_EQ(run.terminal.Wait(20s), 0);
  }
}

TEST(WindowsProgram, F10OfAHardPairSaysSoOnStderrInTheUnixProgramsWords) {
  WindowsProgram run;
  run.StartWith("7,1,15,1,9,1\r\n");
  run.terminal.Send(kF10);
  EXPECT_EQ(run.terminal.Wait(20s), 0);
  std::string err = run.terminal.Stderr();
  std::erase(err, '\r');
  EXPECT_EQ(err, "vcraft-colors: the label pair 9 on 1 has a contrast of 2.6:1 and is hard to read\n");
  EXPECT_EQ(run.terminal.Output().find("contrast"), std::string::npos);
  EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), "7,1,15,1,9,1\r\n");
}

TEST(WindowsProgram, AFailedSaveReportsTheErrorAndKeepsTheOldFile) {
  WindowsProgram run;
  PtyTerminal& terminal = run.terminal;
  const testing_support::TempFolder& folder = run.folder;
  run.StartWith("7, 1,15,1,14,1");
  // Wine shows a file without write permission as read-only, which the
  // program refuses rather than make writable.
  ASSERT_EQ(::chmod((folder.Path() + "/VCRAFT.CFG").c_str(), 0444), 0);
  terminal.Send(kF10);
  EXPECT_EQ(terminal.Wait(20s), 70);
  EXPECT_NE(terminal.Screen().find("Error 70  at pgm-ctr: 4140"), std::string::npos) << terminal.Screen();
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7, 1,15,1,14,1");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
}

TEST(WindowsProgram, CtrlCEndsItAsWindowsEndsAProgramByCtrlC) {
  WindowsProgram run;
  PtyTerminal& terminal = run.terminal;
  const testing_support::TempFolder& folder = run.folder;
  run.StartWith("7, 1,15,1,14,1");
  terminal.Send("\x03");
  EXPECT_EQ(terminal.Wait(20s), kEndedByRequest);
  EXPECT_EQ(folder.Read("VCRAFT.CFG"), "7, 1,15,1,14,1");
}

TEST(WindowsProgram, AFifoOrAFolderIsNotReadAndEndsWithError75) {
  for (const bool fifo : {true, false}) {
    WindowsProgram run;
    const std::string path = run.folder.Path() + "/VCRAFT.CFG";
    ASSERT_EQ(fifo ? ::mkfifo(path.c_str(), 0644) : ::mkdir(path.c_str(), 0755), 0);
    StartWindows(run.terminal, run.folder.Path());
    EXPECT_EQ(run.terminal.Wait(kWineStart), 75) << run.terminal.Screen();
    EXPECT_NE(run.terminal.Screen().find("Error 75"), std::string::npos) << run.terminal.Screen();
  }
}

struct Result {
  int status = -1;
  std::string out, err;
};

// A program with no terminal and no input; its output with Windows line ends
// made Unix ones. The output goes to files, not pipes: a wineserver that the
// program starts holds what it inherits for seconds after the program ends.
Result RunCommand(const std::string& program, const std::vector<std::string>& arguments, bool windows) {
  const testing_support::TempFolder scratch;
  const std::string out = scratch.Path() + "/out", err = scratch.Path() + "/err";
  scratch.Write("in", "");  // no input: an empty file of the test's own
  const std::string in = scratch.Path() + "/in";
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open(in.c_str(), O_RDONLY);
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null < 0 || out_fd < 0 || err_fd < 0) ::_exit(126);
    ::dup2(null, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    if (windows) {
      for (const auto& [name, value] : kWineEnvironment) ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<std::string> all = windows ? WineArguments(arguments) : arguments;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int raw = 0;
  ::waitpid(child, &raw, 0);
  Result result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  result.out = scratch.Read("out");
  result.err = scratch.Read("err");
  for (std::string* text : {&result.out, &result.err}) {
    for (std::size_t at; (at = text->find("\r\n")) != std::string::npos;) text->erase(at, 1);
  }
  return result;
}

TEST(WindowsCommands, HelpVersionShowAndSetSayWhatTheUnixProgramSays) {
  testing_support::TempFolder unix_folder, windows_folder;
  for (const auto* folder : {&unix_folder, &windows_folder}) folder->Write("Vcraft.Cfg", "7, 1,15,1,14,1\r\n");
  const struct {
    std::vector<std::string> arguments;
    bool in_folder;
    const char* says = "";  // a part of what both write, so that their sameness is not two silences
  } cases[] = {
      {{"--help"}, false},
      {{"--version"}, false},
      {{"--bogus"}, false},
      {{"--show"}, true},
      {{"--contrast"}, true, "value 15 on 1: 13.3:1 readable\n"},
      {{"--contrast", "--set", "23,1,1,1,13,4"}, true, "value 1 on 1: 1.0:1 invisible\n"},
      {{"--set", "0,16,15,0,15,0"}, true},
      {{"--set", "9,1,15,1,1,1"}, true, "vcraft-colors: the label pair 1 on 1 is invisible\n"},
      {{"--set", "0,15,15,0,15,0"}, true},
      {{"--show"}, true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> unix_arguments = c.arguments, windows_arguments = c.arguments;
    if (c.in_folder) {
      unix_arguments.push_back(unix_folder.Path());
      windows_arguments.push_back(windows_folder.Path());
    }
    const Result unix_result = RunCommand(kUnixProgram, unix_arguments, false);
    const Result windows_result = RunCommand(kWine, windows_arguments, true);
    const std::string what = c.arguments[0] + (c.arguments.size() > 1 ? " " + c.arguments[1] : "");
    EXPECT_EQ(windows_result.status, unix_result.status) << what << ": " << windows_result.err;
    EXPECT_EQ(windows_result.out, unix_result.out) << what;
    EXPECT_EQ(windows_result.err, unix_result.err) << what;
    EXPECT_NE((unix_result.out + unix_result.err).find(c.says), std::string::npos) << what;
  }
  EXPECT_EQ(windows_folder.Read("Vcraft.Cfg"), "0,15,15,0,15,0\r\n");
  EXPECT_EQ(windows_folder.Entries(), std::vector<std::string>{"Vcraft.Cfg"});
  // Errors read from one folder, so that their sentences name the same one.
  testing_support::TempFolder shared;
  for (const char* contents : {"7,1,15\r\n", "7,1,40,1,14,1"}) {
    shared.Write("VCRAFT.CFG", contents);
    const Result unix_result = RunCommand(kUnixProgram, {"--show", shared.Path()}, false);
    const Result windows_result = RunCommand(kWine, {"--show", shared.Path()}, true);
    EXPECT_NE(unix_result.status, 0) << contents;
    EXPECT_EQ(windows_result.status, unix_result.status) << contents;
    EXPECT_EQ(windows_result.err, unix_result.err) << contents;
  }
  // A folder that does not exist, named in the message as given.
  const Result missing = RunCommand(kWine, {"--show", "/nonexistent-folder"}, true);
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "vcraft-colors: the folder /nonexistent-folder does not exist\n");
}

// Stderr as each program writes it when it refuses to start, the Windows
// program's with its folder named as the Unix program names it.
std::string WithUnixFolder(std::string text, const std::string& folder) {
  std::string windows_folder = "Z:" + folder;
  for (char& c : windows_folder) c = c == '/' ? '\\' : c;
  for (std::size_t at; (at = text.find(windows_folder)) != std::string::npos;) {
    text.replace(at, windows_folder.size(), folder);
  }
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
  return text;
}

TEST(WindowsCommands, EveryRefusalToStartSaysWhatTheUnixProgramSays) {
  testing_support::TempFolder folder, missing_file;
  folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
  const std::string path = std::filesystem::absolute(folder.Path()).lexically_normal().string();
  // Without a terminal or a console: the command line and the folder are
  // looked at first.
  const struct {
    const char* what;
    std::vector<std::string> arguments;
  } without_screen[] = {
      {"not a terminal", {path}},
      {"a folder that does not exist", {"/nonexistent-folder"}},
      {"an unknown option", {"--bogus"}},
      {"two folders", {path, path}},
      {"--set without its values", {"--set"}},
      {"--show with --set", {"--show", "--set", "7,1,15,1,14,1"}},
      {"--show with --contrast", {"--contrast", "--show"}},
  };
  for (const auto& c : without_screen) {
    const Result unix_result = RunCommand(kUnixProgram, c.arguments, false);
    const Result windows_result = RunCommand(kWine, c.arguments, true);
    EXPECT_NE(unix_result.status, 0) << c.what;
    EXPECT_EQ(windows_result.status, unix_result.status) << c.what;
    EXPECT_FALSE(unix_result.err.empty()) << c.what;
    EXPECT_EQ(WithUnixFolder(windows_result.err, path), unix_result.err) << c.what;
    EXPECT_EQ(windows_result.out, unix_result.out) << c.what;
  }
  // On a terminal (the console Wine makes of it): too small, and a missing
  // file's report once the screen was shown.
  const struct {
    const char* what;
    int rows, columns;
    const testing_support::TempFolder* in;
  } on_screen[] = {
      {"a screen too small", 20, 70, &folder},
      {"a missing file", 25, 80, &missing_file},
  };
  for (const auto& c : on_screen) {
    const std::string in = std::filesystem::absolute(c.in->Path()).lexically_normal().string();
    PtyTerminal unix_terminal(c.rows, c.columns), windows_terminal(c.rows, c.columns);
    unix_terminal.Start(kUnixProgram, in, {}, {});
    StartWindows(windows_terminal, in);
    const auto unix_status = unix_terminal.Wait(20s);
    const auto windows_status = windows_terminal.Wait(60s);
    ASSERT_TRUE(unix_status.has_value() && windows_status.has_value()) << c.what;
    EXPECT_NE(*unix_status, 0) << c.what;
    EXPECT_EQ(*windows_status, *unix_status) << c.what;
    const std::string unix_err = unix_terminal.Stderr();
    EXPECT_FALSE(unix_err.empty()) << c.what;
    EXPECT_EQ(WithUnixFolder(windows_terminal.Stderr(), in), unix_err) << c.what;
  }
}

}  // namespace
}  // namespace e2e
