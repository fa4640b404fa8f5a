// The command line and the values of --set, as tables.

#include "shell/command_line.h"

#include <gtest/gtest.h>

#include "shell/scheme_commands.h"

namespace shell {
namespace {

using Action = CommandLine::Action;

TEST(CommandLine, OptionsFolderAndMistakes) {
  struct Case {
    std::vector<std::string_view> arguments;
    Action action;
    std::string folder = ".";
    std::string values = "";
    bool palette = false;
    bool mouse = true;
    bool ascii = false;
  };
  const Case cases[] = {
      {{}, Action::Run},
      {{"cv"}, Action::Run, "cv"},
      {{"--terminal-palette", "cv"}, Action::Run, "cv", "", true},
      {{"--no-mouse"}, Action::Run, ".", "", false, false},
      {{"cv", "--no-mouse", "--terminal-palette"}, Action::Run, "cv", "", true, false},
      {{"--", "--no-mouse"}, Action::Run, "--no-mouse"},
      {{"--ascii", "cv", "--no-mouse"}, Action::Run, "cv", "", false, false, true},
      {{"--", "--ascii"}, Action::Run, "--ascii"},
      {{"--help"}, Action::Help},
      {{"cv", "--version"}, Action::Version, "cv"},
      {{"--show"}, Action::Show},
      {{"--show", "cv"}, Action::Show, "cv"},
      {{"--set", "7,1,15,1,14,1"}, Action::Set, ".", "7,1,15,1,14,1"},
      {{"--set=1,2,3,4,5,6", "cv"}, Action::Set, "cv", "1,2,3,4,5,6"},
      {{"--", "--help"}, Action::Run, "--help"},  // "--" ends the options
      {{"--bogus"}, Action::Usage},
      {{"-x"}, Action::Usage},
      {{"a", "b"}, Action::Usage},
      {{"--set"}, Action::Usage},
      {{"--show", "--set", "1,2,3,4,5,6"}, Action::Usage},
      {{"--set", "1,2,3,4,5,6", "--show"}, Action::Usage},  // either order
      {{"--set=1,2,3,4,5,6", "--show", "cv"}, Action::Usage},
      {{"--contrast"}, Action::Contrast},
      {{"--contrast", "cv"}, Action::Contrast, "cv"},
      {{"--contrast", "--set", "9,1,15,1,8,0", "cv"}, Action::Contrast, "cv", "9,1,15,1,8,0"},
      {{"--set=9,1,15,1,8,0", "--contrast"}, Action::Contrast, ".", "9,1,15,1,8,0"},  // either order
      {{"--contrast", "--set"}, Action::Usage},
      {{"--contrast", "--show"}, Action::Usage},
      {{"--show", "cv", "--contrast"}, Action::Usage},
      {{"--", "--contrast"}, Action::Run, "--contrast"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (auto a : c.arguments) shown += std::string(a) + " ";
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action) << shown;
    if (c.action == Action::Usage) {
      EXPECT_FALSE(line.error.empty()) << shown;
      continue;
    }
    EXPECT_EQ(line.folder, c.folder) << shown;
    EXPECT_EQ(line.values, c.values) << shown;
    EXPECT_EQ(line.terminal_palette, c.palette) << shown;
    EXPECT_EQ(line.mouse, c.mouse) << shown;
    EXPECT_EQ(line.ascii, c.ascii) << shown;
    // --contrast tells the values of --set, and only when they were given.
    EXPECT_EQ(line.values_given, !c.values.empty()) << shown;
  }
  EXPECT_TRUE(ParseCommandLine({"--contrast", "--set="}).values_given);
}

TEST(CommandLine, TheHelpNamesTheKeysTheOptionsAndTheRanges) {
  const std::string help = UsageText();
  for (const char* part : {"F1", "F3", "F10", "--show", "--set", "--contrast", "--terminal-palette", "--no-mouse", "--ascii", "--version", "0 to 31",
                           "0 to 15"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
}

TEST(SchemeValues, SixNumbersWithinTheRanges) {
  const std::string shape =
      "--set takes six numbers separated by commas, in the order T,t,V,v,L,l, for example 7,1,15,1,14,1";
  struct Case {
    const char* text;
    std::string error;  // empty: taken
  };
  const Case cases[] = {
      {"7,1,15,1,14,1", ""},
      {"31,15,0,0,16.4,7.6", ""},
      {" 7, 1,15 ,1,14,1", ""},
      {"7\t,1,\t15, \t1\t ,14,1\t", ""},  // tabs around a value, as the file may hold them
      {"7\t1,15,1,14,1,1", shape + "; '7\t1' is not a number"},  // but a comma still separates
      {"7,1,15,1,14", shape},
      {"7,1,15,1,14,1,1", shape},
      {"7,1,15,1,14,", shape + "; '' is not a number"},
      {"7,x,15,1,14,1", shape + "; 'x' is not a number"},
      {"7,1,15abc,1,14,1", shape + "; '15abc' is not a number"},
      {"32,1,15,1,14,1", "the title foreground 32 is out of range: foregrounds go from 0 to 31"},
      {"7,15.5,15,1,14,1", "the title background 15.5 is out of range: backgrounds from 0 to 15"},
      {"7,1,15,1,14,-1", "the label background -1 is out of range: backgrounds from 0 to 15"},
      {"7,1,1e9,1,14,1", "the value foreground 1e9 is out of range: foregrounds go from 0 to 31"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto scheme = ParseSchemeValues(c.text, error);
    EXPECT_EQ(scheme.has_value(), c.error.empty()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  std::string error;
  EXPECT_EQ(WrittenForm(*ParseSchemeValues("31,15,0,0,16.4,7.6", error)), "31,15,0,0,16.4,7.6");
  EXPECT_EQ(WrittenForm(*ParseSchemeValues("7\t,1,\t15, \t1\t ,14,1\t", error)), "7,1,15,1,14,1");
}

}  // namespace
}  // namespace shell
