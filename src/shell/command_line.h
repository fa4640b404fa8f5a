#pragma once
// What the command line asks for. Parsed before the terminal is touched.

#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct CommandLine {
  // Contrast tells how well each pair reads: of the file, or of the values
  // given with --set, which it then does not save.
  enum class Action { Run, Help, Version, Show, Set, Contrast, Usage };
  Action action = Action::Run;
  bool terminal_palette = false;  // the terminal's own 16 colours, not the PC's
  bool mouse = true;              // clicks act; --no-mouse leaves the mouse to the terminal
  bool ascii = false;             // ASCII stand-ins for the lines, shades and other glyphs
  std::string folder = ".";       // the folder whose VCRAFT.CFG is shown and saved
  bool folder_given = false;      // named on the command line, not the default
  std::string values;             // for Set: T,t,V,v,L,l as given
  bool values_given = false;      // --set was given: for Contrast, its values are told
  std::string error;              // for Usage: what was wrong, one line
};

// `arguments` without the program's name.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

// The text of --help.
std::string UsageText();

}  // namespace shell
