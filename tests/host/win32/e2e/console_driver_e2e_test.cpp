// vcraft-colors.exe in the console of the tests' own driver (console_driver.exe
// of the Windows build) under Wine: the console's cells, attribute bytes,
// cursor and input mode are read with the console's own functions, whatever
// Wine's console host draws on the terminal, and held against the Unix
// program's screens on the tests' machine and the golden screens, cell for
// cell and attribute for attribute. The console has no blink: bit 7 alone
// may differ.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/pty_terminal.h"
#include "support/screen_dump.h"
#include "support/test_machine.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using pc::Key;
using Code = Key::Code;
using testing_support::ProgramRun;

constexpr const char* kUnixProgram = VCRAFT_BINARY;
constexpr const char* kWindowsProgram = VCRAFT_WINDOWS_PROGRAM;
constexpr const char* kDriver = VCRAFT_WINDOWS_DRIVER;
constexpr const char* kWine = VCRAFT_WINE;
constexpr const char* kPrefix = VCRAFT_WINE_PREFIX;

// The console's input modes (wincon.h).
constexpr unsigned kProcessedInput = 0x0001, kLineInput = 0x0002, kEchoInput = 0x0004, kWindowInput = 0x0008,
                   kMouseInput = 0x0010, kInsertMode = 0x0020, kQuickEditMode = 0x0040,
                   kVirtualTerminalInput = 0x0200;
// A mode that no console starts with: line input and echo, but neither quick
// edit nor insert.
constexpr unsigned kUnusualMode = 0x0087;
// A console's usual mode: line input, echo, insert and quick edit.
constexpr unsigned kQuickEditUserMode = 0x00E7;
// What Windows gives a program that Ctrl-C ended.
constexpr std::uint32_t kEndedByRequest = 0xC000013A;

const std::map<std::string, std::string> kWineEnvironment{
    {"WINEPREFIX", kPrefix}, {"WINEDEBUG", "-all"}, {"WINEDLLOVERRIDES", "winemenubuilder.exe=d"}};

// Wine shows the Unix root as drive Z:.
std::string WindowsPath(const std::string& unix_path) {
  return "Z:" + std::filesystem::absolute(unix_path).lexically_normal().string();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A dump: 25 rows of glyphs, 25 of attribute runs, the cursor; and, from the
// driver, the input mode.
struct Dump {
  std::vector<std::string> glyph_rows;
  std::vector<int> attributes;  // 80 x 25
  int cursor_row = 0, cursor_column = 0;
  bool cursor_shown = false;
  unsigned input_mode = 0;
};

Dump Parse(const std::vector<std::string>& lines) {
  Dump dump;
  for (std::size_t row = 0; row < 25 && row < lines.size(); ++row) dump.glyph_rows.push_back(lines[row]);
  for (std::size_t row = 25; row < 50 && row < lines.size(); ++row) {
    std::istringstream runs(lines[row].substr(3));
    std::vector<int> attributes;
    for (std::string run; runs >> run;) {
      const auto star = run.find('*');
      attributes.insert(attributes.end(), std::stoul(run.substr(star + 1)), std::stoi(run.substr(0, star), nullptr, 16));
    }
    attributes.resize(80, -1);
    dump.attributes.insert(dump.attributes.end(), attributes.begin(), attributes.end());
  }
  if (lines.size() > 50) {
    char shown[8] = {};
    std::sscanf(lines[50].c_str(), "cursor %d,%d %7s", &dump.cursor_row, &dump.cursor_column, shown);
    dump.cursor_shown = std::string(shown) == "shown";
  }
  if (lines.size() > 51) std::sscanf(lines[51].c_str(), "input mode %x", &dump.input_mode);
  return dump;
}

// What the driver wrote.
struct Report {
  std::string text;
  std::optional<unsigned> mode_at_start;
  std::map<std::string, Dump> dumps;
  std::optional<std::uint32_t> exit_code;
  bool done = false;

  const Dump& At(const std::string& name) const {
    static const Dump none;
    const auto found = dumps.find(name);
    return found != dumps.end() ? found->second : none;
  }
};

Report ParseReport(const std::string& text) {
  Report report;
  report.text = text;
  const auto lines = Lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind("mode at start ", 0) == 0) report.mode_at_start = std::stoul(line.substr(14), nullptr, 16);
    if (line.rfind("exit ", 0) == 0) report.exit_code = static_cast<std::uint32_t>(std::stoul(line.substr(5)));
    if (line == "done") report.done = true;
    if (line.rfind("== ", 0) == 0 && i + 52 < lines.size()) {
      report.dumps[line.substr(3)] = Parse({lines.begin() + static_cast<long>(i) + 1,
                                            lines.begin() + static_cast<long>(std::min(i + 53, lines.size()))});
      i += 52;
    }
  }
  return report;
}

// The cells where `actual` differs from `expected`, blink aside, and the
// cursor, shown or hidden: screen readers follow it either way.
std::string Differences(const Dump& expected, const Dump& actual) {
  std::ostringstream out;
  int differing = 0;
  if (expected.glyph_rows.size() != 25 || expected.attributes.size() != 25 * 80) return "no expected screen\n";
  if (actual.glyph_rows.size() != 25 || actual.attributes.size() != 25 * 80) return "no screen was read\n";
  for (int row = 0; row < 25; ++row) {
    if (expected.glyph_rows[row] != actual.glyph_rows[row]) {
      out << "row " << row + 1 << ":\n  expected " << expected.glyph_rows[row] << "\n  got      "
          << actual.glyph_rows[row] << "\n";
    }
  }
  for (std::size_t i = 0; i < expected.attributes.size(); ++i) {
    if ((expected.attributes[i] & 0x7F) == actual.attributes[i]) continue;
    if (++differing <= 10) {
      char cell[96];
      std::snprintf(cell, sizeof cell, "row %zu, column %zu: attribute %02X expected, %02X got\n", i / 80 + 1,
                    i % 80 + 1, expected.attributes[i] & 0x7F, actual.attributes[i]);
      out << cell;
    }
  }
  if (differing > 10) out << "... and " << differing - 10 << " more attributes\n";
  if (expected.cursor_shown != actual.cursor_shown) {
    out << "the cursor is " << (actual.cursor_shown ? "shown" : "hidden") << "\n";
  }
  if (expected.cursor_row != actual.cursor_row || expected.cursor_column != actual.cursor_column) {
    out << "the cursor is at " << actual.cursor_row << "," << actual.cursor_column << ", not "
        << expected.cursor_row << "," << expected.cursor_column << "\n";
  }
  return out.str();
}

Dump Golden(const std::string& name) {
  std::ifstream in(std::string(VCRAFT_GOLDEN_DIR) + "/" + name + ".txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(Lines(text.str()));
}

// The Unix program on the tests' machine, with keys for when it waits.
Dump UnixScreen(const std::string& config, const std::function<void(testing_support::HeadlessBackend&)>& keys = {}) {
  ProgramRun run(config);
  if (keys) keys(run.backend);
  run.Run();
  return Parse(Lines(testing_support::DumpScreen(run)));
}

// The input mode while the program reads keys and clicks: key and mouse
// events, Ctrl-C still a request to end, quick edit off so that a click is
// not a selection. With --no-mouse, no mouse events and quick edit as the
// user had it.
std::string RunModeFaults(unsigned mode, bool mouse = true, unsigned user_mode = 0) {
  std::string faults;
  if ((mode & kProcessedInput) == 0) faults += " Ctrl-C is a key;";
  if ((mode & kWindowInput) == 0) faults += " no size events;";
  if ((mode & (kLineInput | kEchoInput)) != 0) faults += " line input or echo;";
  if ((mode & kVirtualTerminalInput) != 0) faults += " keys as sequences;";
  if (mouse) {
    if ((mode & kMouseInput) == 0) faults += " no mouse input;";
    if ((mode & kQuickEditMode) != 0) faults += " quick edit;";
  } else {
    if ((mode & kMouseInput) != 0) faults += " mouse input;";
    if ((mode & kQuickEditMode) != (user_mode & kQuickEditMode)) faults += " quick edit changed;";
  }
  return faults;
}

bool DriverBuilt() { return std::filesystem::exists(kDriver); }

// The program in the driver's console: `folder` is its current folder, the
// script and the report are kept apart from it.
struct DriverRun {
  testing_support::TempFolder folder, scratch;

  Report Run(const std::vector<std::string>& steps, const std::vector<std::string>& arguments = {}) {
    std::string script;
    for (const std::string& step : steps) script += step + "\n";
    scratch.Write("script", script);
    std::vector<std::string> all{kDriver, WindowsPath(scratch.Path() + "/script"),
                                 WindowsPath(scratch.Path() + "/report"), WindowsPath(kWindowsProgram)};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // Wine gives a program a console only on a terminal. On a busy machine
    // it now and then starts one without: the driver then stops before it
    // starts the program, and is started again.
    for (int attempt = 1;; ++attempt) {
      PtyTerminal terminal;
      terminal.Start(kWine, folder.Path(), kWineEnvironment, all);
      const auto status = terminal.Wait(120s);
      std::ifstream in(scratch.Path() + "/report", std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      Report report = ParseReport(text.str());
      if (attempt < 3 && report.text.find("error this driver has no console") != std::string::npos) continue;
      EXPECT_TRUE(status.has_value() && report.done) << "the driver stopped:\n" << report.text << terminal.Stderr();
      return report;
    }
  }
};

#define SKIP_WITHOUT_DRIVER()                                                                             \
  if (!DriverBuilt()) GTEST_SKIP() << kDriver << " is not built: build the Windows build with its tests " \
                                                 "(scripts/windows)"

const std::vector<std::string> kPreviewStands = {"wait-row 22 f10 Quit And Save", "wait-row 18 555-555-0199",
                                                 "wait-stable 300"};

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(ConsoleDriver, ThePreviewTheChartTheTypedLineAndTheNewColoursAreTheUnixProgramsScreens) {
  SKIP_WITHOUT_DRIVER();
  DriverRun run;
  run.folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
  const Report report = run.Run(Join({kPreviewStands,
                                      {"dump preview", "key F1", "wait-row 22 Enter six color values",
                                       "wait-stable 300", "dump chart", "type 0,15,15,0,15,0",
                                       "wait-row 22 (0-15) 0,15,15,0,15,0", "wait-stable 200", "dump typed",
                                       "key Enter", "wait-gone 22 Enter six", "wait-stable 300", "dump after",
                                       "key F10", "wait-exit", "dump-active handed back"}}));
  EXPECT_EQ(Differences(Golden("preview_7_1_15_1_14_1"), report.At("preview")), "");
  EXPECT_EQ(Differences(Golden("chart_open"), report.At("chart")), "");
  EXPECT_EQ(Differences(UnixScreen("7,1,15,1,14,1\r\n",
                                   [](auto& keys) {
                                     keys.KeyWhenWaiting(Key::Of(Code::F1));
                                     keys.TypeWhenWaiting("0,15,15,0,15,0");
                                   }),
                        report.At("typed")),
            "");
  EXPECT_EQ(Differences(Golden("after_entry"), report.At("after")), "");
  for (const char* name : {"preview", "chart", "typed", "after"}) {
    EXPECT_EQ(RunModeFaults(report.At(name).input_mode), "") << name;
  }
  ASSERT_TRUE(report.mode_at_start.has_value());
  EXPECT_EQ(report.At("handed back").input_mode, *report.mode_at_start);
  EXPECT_EQ(report.exit_code, 0u);

  ProgramRun unix_run("7,1,15,1,14,1\r\n");
  unix_run.backend.KeyWhenWaiting(Key::Of(Code::F1));
  unix_run.backend.TypeWhenWaiting("0,15,15,0,15,0\r");
  unix_run.backend.KeyWhenWaiting(Key::Of(Code::F10));
  unix_run.Run();
  ASSERT_TRUE(unix_run.Ended());
  EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), "0,15,15,0,15,0\r\n");
  EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), unix_run.folder.Read("VCRAFT.CFG"));
  EXPECT_EQ(run.folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
}

TEST(ConsoleDriver, SchemesShowInTheUnixProgramsAttributesButForBlink) {
  SKIP_WITHOUT_DRIVER();
  // The blinking foregrounds (16-31) of the last two lose bit 7 alone.
  for (const std::string config : {"0,15,15,0,15,0\r\n", "7,1,6.5,1,14,1\r\n", "30,4,27,1,11,2\r\n", "20,1,31,2,16,3"}) {
    DriverRun run;
    run.folder.Write("VCRAFT.CFG", config);
    const Report report = run.Run(Join({kPreviewStands, {"dump preview", "key F3", "wait-exit"}}));
    EXPECT_EQ(Differences(UnixScreen(config), report.At("preview")), "") << config;
    EXPECT_EQ(report.exit_code, 0u) << config;
  }
}

TEST(ConsoleDriver, TheLineTakesBackspaceAndEscAndF1TakesItsModifiers) {
  SKIP_WITHOUT_DRIVER();
  {
    DriverRun run;
    run.folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
    const Report report = run.Run(Join(
        {kPreviewStands,
         {"key F1", "wait-row 22 Enter six color values", "type 9,9", "wait-row 22 (0-15) 9,9", "key Backspace",
          "wait-gone 22 (0-15) 9,9", "wait-stable 200", "dump erased one", "key Esc", "wait-gone 22 (0-15) 9,",
          "wait-stable 200", "dump erased all", "type 0,15,15,0,15,0", "key Enter", "wait-gone 22 Enter six",
          "wait-stable 300", "dump after", "key F3", "wait-exit"}}));
    const auto typed = [](auto& keys) {
      keys.KeyWhenWaiting(Key::Of(Code::F1));
      keys.TypeWhenWaiting("9,9");
      keys.KeyWhenWaiting(Key::Of(Code::Backspace));
    };
    EXPECT_EQ(Differences(UnixScreen("7,1,15,1,14,1\r\n", typed), report.At("erased one")), "");
    EXPECT_EQ(Differences(UnixScreen("7,1,15,1,14,1\r\n",
                                     [&](auto& keys) {
                                       typed(keys);
                                       keys.KeyWhenWaiting(Key::Of(Code::Escape));
                                     }),
                          report.At("erased all")),
              "");
    EXPECT_EQ(Differences(Golden("after_entry"), report.At("after")), "");
    EXPECT_EQ(report.exit_code, 0u);
    EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");  // F3 saved nothing
  }
  // Shift, Ctrl, Alt and AltGr (Ctrl with Alt) held with F1.
  for (const char* modifiers : {"shift", "ctrl", "alt", "ctrl+alt"}) {
    DriverRun run;
    run.folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
    const Report report = run.Run(Join({kPreviewStands,
                                        {std::string("key F1 ") + modifiers, "wait-row 22 Enter six color values",
                                         "wait-stable 300", "dump chart", "key Enter", "wait-gone 22 Enter six",
                                         "key F10", "wait-exit"}}));
    EXPECT_EQ(Differences(Golden("chart_open"), report.At("chart")), "") << modifiers;
    EXPECT_EQ(report.exit_code, 0u) << modifiers;
  }
}

TEST(ConsoleDriver, EveryWayOutGivesTheInputModeAndTheUsersBufferBack) {
  SKIP_WITHOUT_DRIVER();
  struct Case {
    const char* what;
    const char* config;  // nullptr: none
    bool in_missing_folder;
    std::vector<std::string> steps;
    std::uint32_t exit_code;
    const char* file_after;
    unsigned user_mode = kUnusualMode;
  };
  const Case cases[] = {
      {"F3", "7, 1,15,1,14,1", false, {"key F3"}, 0, "7, 1,15,1,14,1"},
      {"F10", "7, 1,15,1,14,1", false, {"key F10"}, 0, "7,1,15,1,14,1\r\n"},
      // Held until the line ends, then saving what it gave: pairs that read
      // well, so that no line about them is left in the user's buffer.
      {"F10 in the entry", "7,1,15,1,14,1\r\n", false,
       {"key F1", "wait-row 22 Enter six", "type 15,1,15", "key F10", "type ,0,14,1", "key Enter"}, 0,
       "15,1,15,0,14,1\r\n"},
      {"a CTRL_C_EVENT", "7, 1,15,1,14,1", false, {"ctrl-c"}, kEndedByRequest, "7, 1,15,1,14,1"},
      {"a typed Ctrl-C", "7, 1,15,1,14,1", false, {"key C ctrl"}, kEndedByRequest, "7, 1,15,1,14,1"},
      {"a typed Ctrl-C in the entry", "7, 1,15,1,14,1", false, {"key F1", "wait-row 22 Enter six", "key C ctrl"},
       kEndedByRequest, "7, 1,15,1,14,1"},
      {"a missing file", nullptr, false, {}, 53, nullptr},
      {"a missing folder", nullptr, true, {}, 2, nullptr},
      // Quick edit, off while the program runs, comes back.
      {"F3 with quick edit", "7, 1,15,1,14,1", false, {"key F3"}, 0, "7, 1,15,1,14,1", kQuickEditUserMode},
      {"a click on F10's name with quick edit", "7, 1,15,1,14,1", false, {"click 22 70"}, 0, "7,1,15,1,14,1\r\n",
       kQuickEditUserMode},
      {"a CTRL_C_EVENT with quick edit", "7, 1,15,1,14,1", false, {"ctrl-c"}, kEndedByRequest, "7, 1,15,1,14,1",
       kQuickEditUserMode},
      {"a missing file with quick edit", nullptr, false, {}, 53, nullptr, kQuickEditUserMode},
  };
  for (const Case& c : cases) {
    DriverRun run;
    if (c.config != nullptr) run.folder.Write("VCRAFT.CFG", c.config);
    char set_mode[32];
    std::snprintf(set_mode, sizeof set_mode, "set-mode %X", c.user_mode);
    std::vector<std::string> steps{set_mode, "start"};
    if (c.config != nullptr) {
      steps.insert(steps.end(), kPreviewStands.begin(), kPreviewStands.end());
      steps.push_back("dump running");
    }
    steps.insert(steps.end(), c.steps.begin(), c.steps.end());
    steps.insert(steps.end(), {"wait-exit", "dump-active handed back"});
    const Report report =
        run.Run(steps, c.in_missing_folder ? std::vector<std::string>{"missing"} : std::vector<std::string>{});
    EXPECT_EQ(report.mode_at_start, c.user_mode) << c.what;
    EXPECT_EQ(report.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(report.At("handed back").input_mode, c.user_mode) << c.what;
    if (c.config != nullptr) {
      const unsigned running = report.At("running").input_mode;
      EXPECT_EQ(RunModeFaults(running), "") << c.what;
      EXPECT_EQ(running & kInsertMode, c.user_mode & kInsertMode) << c.what;
      // The user's buffer comes back as the driver left it: blank.
      const Dump& back = report.At("handed back");
      ASSERT_EQ(back.glyph_rows.size(), 25u) << c.what;
      for (const std::string& row : back.glyph_rows) EXPECT_EQ(row, "|" + std::string(80, ' ') + "|") << c.what;
      EXPECT_TRUE(back.cursor_shown) << c.what;
      EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), c.file_after) << c.what;
    }
  }
}

// The status line, from column 3: "Tarvo Summer 1988   f1 Change Colors
// f3  Quit No Save    f10 Quit And Save", the names in columns 23-38,
// 42-57 and 62-78. The chart's lines stand in columns 17-43 of rows 5-12,
// their second entries from column 31. As the Unix program's clicks.
TEST(ConsoleDriver, AClickIsTheKeyWhoseNameIsClickedOrTheChartEntrysNumber) {
  SKIP_WITHOUT_DRIVER();
  constexpr const char* kConfig = "7, 1,15,1,14,1";
  const struct {
    const char* what;
    std::vector<std::string> steps;
    std::uint32_t exit_code;
    const char* file_after;
  } cases[] = {
      {"F10's name, its first letter", {"click 22 62"}, 0, "7,1,15,1,14,1\r\n"},
      {"F10's name, its last letter", {"click 22 78"}, 0, "7,1,15,1,14,1\r\n"},
      {"F3's name", {"click 22 50"}, 0, kConfig},
      {"F1's name, then F10 in the entry, held until the line ends",
       {"click 22 38", "wait-row 22 Enter six color values", "wait-stable 300", "dump chart", "key F10",
        "type 1,2,3,4,5,6", "key Enter"},
       0,
       "1,2,3,4,5,6\r\n"},
      {"the chart's entries, and no entry where the key names were",
       {"key F1", "wait-row 22 Enter six color values", "click 9 17", "click 5 24", "click 12 42", "click 7 18",
        "click 11 31", "click 8 22", "click 22 70", "click 22 50", "wait-row 22 (0-15) 4,0,15,2,14,3",
        "wait-stable 300", "dump clicked", "key Enter", "wait-gone 22 Enter six", "key F10"},
       0,
       "4,0,15,2,14,3\r\n"},
      {"what is no key's name",
       {"click 22 3", "click 22 22", "click 22 40", "click 22 59", "click 22 79", "click 6 30", "click 3 40",
        "click 23 1", "click 25 80", "wait-stable 500", "dump still", "key F3"},
       0,
       kConfig},
  };
  for (const auto& c : cases) {
    DriverRun run;
    run.folder.Write("VCRAFT.CFG", kConfig);
    const Report report = run.Run(Join({kPreviewStands, {"dump running"}, c.steps, {"wait-exit"}}));
    EXPECT_EQ(report.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), c.file_after) << c.what;
    EXPECT_EQ(RunModeFaults(report.At("running").input_mode), "") << c.what;
    if (report.dumps.count("chart") != 0) {
      EXPECT_EQ(Differences(Golden("chart_open"), report.At("chart")), "");
    }
    if (report.dumps.count("clicked") != 0) {
      EXPECT_EQ(Differences(UnixScreen(kConfig,
                                       [](auto& keys) {
                                         keys.KeyWhenWaiting(Key::Of(Code::F1));
                                         keys.TypeWhenWaiting("4,0,15,2,14,3");
                                       }),
                            report.At("clicked")),
                "");
    }
    if (report.dumps.count("still") != 0) {
      EXPECT_EQ(Differences(UnixScreen(kConfig), report.At("still")), "") << "no click did anything";
    }
  }
}

TEST(ConsoleDriver, WithNoMouseClicksDoNothingAndQuickEditStaysTheUsers) {
  SKIP_WITHOUT_DRIVER();
  for (const unsigned user_mode : {kQuickEditUserMode, kUnusualMode}) {
    DriverRun run;
    run.folder.Write("VCRAFT.CFG", "7, 1,15,1,14,1");
    char set_mode[32];
    std::snprintf(set_mode, sizeof set_mode, "set-mode %X", user_mode);
    const Report report = run.Run(Join({{set_mode, "start"}, kPreviewStands,
                                        {"dump running", "click 22 38", "click 22 62", "click 22 50",
                                         "wait-stable 500", "dump after clicks", "key F3", "wait-exit",
                                         "dump-active handed back"}}),
                                  {"--no-mouse"});
    EXPECT_EQ(RunModeFaults(report.At("running").input_mode, false, user_mode), "") << std::hex << user_mode;
    EXPECT_EQ(Differences(UnixScreen("7, 1,15,1,14,1"), report.At("after clicks")), "") << std::hex << user_mode;
    EXPECT_EQ(report.exit_code, 0u);
    EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), "7, 1,15,1,14,1");
    EXPECT_EQ(report.At("handed back").input_mode, user_mode) << std::hex << user_mode;
  }
}

// The report and its sentence as the Unix program writes them on stderr,
// with the folder named as Windows names it, in the rows of an 80-column
// screen.
std::vector<std::string> ReportRows(const std::string& unix_stderr, const std::string& folder) {
  std::string windows_folder = WindowsPath(folder);
  for (char& c : windows_folder) c = c == '/' ? '\\' : c;
  std::vector<std::string> rows;
  for (std::string line : Lines(unix_stderr)) {
    for (std::size_t at; (at = line.find(folder)) != std::string::npos;) line.replace(at, folder.size(), windows_folder);
    do {
      std::string row = line.substr(0, 80);
      line.erase(0, row.size());
      rows.push_back("|" + row + std::string(80 - row.size(), ' ') + "|");
    } while (!line.empty());
  }
  return rows;
}

TEST(ConsoleDriver, AnErrorAtTheStartIsReportedInTheUsersBufferAsOnUnix) {
  SKIP_WITHOUT_DRIVER();
  // Missing, too few values, a background out of range, a foreground out of
  // range.
  for (const char* config : {"", "7,1,15,1", "7,1,15,40,14,1\r\n", "7,1,40,1,14,1\r\n"}) {
    DriverRun run;
    if (*config != '\0') run.folder.Write("VCRAFT.CFG", config);
    const Report report = run.Run({"wait-exit", "dump-active handed back"});
    // The Unix program in the same folder, on a terminal.
    PtyTerminal unix_terminal;
    unix_terminal.Start(kUnixProgram, run.folder.Path(), {}, {});
    const auto unix_status = unix_terminal.Wait(20s);
    ASSERT_TRUE(unix_status.has_value()) << config;
    ASSERT_NE(*unix_status, 0) << config;
    EXPECT_EQ(report.exit_code, static_cast<std::uint32_t>(*unix_status)) << config;
    const std::vector<std::string> rows = ReportRows(unix_terminal.Stderr(), run.folder.Path());
    ASSERT_GE(rows.size(), 2u) << config << ": " << unix_terminal.Stderr();
    const Dump& back = report.At("handed back");
    ASSERT_EQ(back.glyph_rows.size(), 25u) << report.text;
    for (std::size_t row = 0; row < 25; ++row) {
      EXPECT_EQ(back.glyph_rows[row], row < rows.size() ? rows[row] : "|" + std::string(80, ' ') + "|")
          << config << ", row " << row + 1;
    }
    // In the user's colours, the cursor on the row below.
    for (const int attribute : back.attributes) ASSERT_EQ(attribute, 0x07) << config;
    EXPECT_TRUE(back.cursor_shown) << config;
    EXPECT_EQ(back.cursor_row, static_cast<int>(rows.size()) + 1) << config;
    EXPECT_EQ(back.cursor_column, 1) << config;
    EXPECT_EQ(back.input_mode, report.mode_at_start) << config;
  }
}

TEST(ConsoleDriver, F3AndF10LeaveTheProgramsLastScreenAndItsCursorAsOnUnix) {
  SKIP_WITHOUT_DRIVER();
  for (const Code key : {Code::F3, Code::F10}) {
    const char* name = key == Code::F3 ? "F3" : "F10";
    DriverRun run;
    run.folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
    const Report report =
        run.Run(Join({kPreviewStands, {"hold", std::string("key ") + name, "wait-exit", "dump last screen"}}));
    EXPECT_EQ(report.exit_code, 0u) << name;
    EXPECT_EQ(Differences(UnixScreen("7,1,15,1,14,1\r\n", [key](auto& keys) { keys.KeyWhenWaiting(Key::Of(key)); }),
                          report.At("last screen")),
              "")
        << name;
  }
}

TEST(ConsoleDriver, AFailedSaveLeavesItsReportOnTheProgramsLastScreenAsOnUnix) {
  SKIP_WITHOUT_DRIVER();
  DriverRun run;
  run.folder.Write("VCRAFT.CFG", "7, 1,15,1,14,1");
  // Wine shows a file without write permission as read-only: error 70.
  std::filesystem::permissions(run.folder.Path() + "/VCRAFT.CFG", std::filesystem::perms::owner_read |
                                                                       std::filesystem::perms::group_read |
                                                                       std::filesystem::perms::others_read);
  // The program's own buffer, held open, keeps what it last drew after the
  // program closed it.
  const Report report = run.Run(Join({kPreviewStands, {"hold", "key F10", "wait-exit", "dump last screen"}}));
  EXPECT_EQ(report.exit_code, 70u);
  ProgramRun unix_run("7, 1,15,1,14,1");
  unix_run.files.fail_create = EACCES;
  unix_run.files.fail_link = EACCES;
  unix_run.files.fail_write = EACCES;
  unix_run.backend.KeyWhenWaiting(Key::Of(Code::F10));
  unix_run.Run();
  ASSERT_TRUE(unix_run.Ended());
  EXPECT_EQ(unix_run.outcome->status, 70);
  EXPECT_EQ(Differences(Parse(Lines(testing_support::DumpScreen(unix_run))), report.At("last screen")), "");
  EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), "7, 1,15,1,14,1");
  EXPECT_EQ(run.folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
}

}  // namespace
}  // namespace e2e
