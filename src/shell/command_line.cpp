#include "shell/command_line.h"

namespace shell {

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments) {
  CommandLine line;
  auto usage = [&line](std::string error) {
    line.action = CommandLine::Action::Usage;
    line.error = std::move(error);
    return line;
  };
  bool options = true;
  bool contrast = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (options && argument == "--") {
      options = false;
    } else if (options && (argument == "--help" || argument == "-h")) {
      line.action = CommandLine::Action::Help;
      return line;
    } else if (options && argument == "--version") {
      line.action = CommandLine::Action::Version;
      return line;
    } else if (options && argument == "--terminal-palette") {
      line.terminal_palette = true;
    } else if (options && argument == "--no-mouse") {
      line.mouse = false;
    } else if (options && argument == "--ascii") {
      line.ascii = true;
    } else if (options && argument == "--contrast") {
      if (line.action == CommandLine::Action::Show) return usage("--show and --contrast cannot be given together");
      contrast = true;
    } else if (options && argument == "--show") {
      if (contrast) return usage("--show and --contrast cannot be given together");
      if (line.action != CommandLine::Action::Run) return usage("--show and --set cannot be given together");
      line.action = CommandLine::Action::Show;
    } else if (options && (argument == "--set" || argument.substr(0, 6) == "--set=")) {
      if (line.action != CommandLine::Action::Run) return usage("--show and --set cannot be given together");
      line.action = CommandLine::Action::Set;
      line.values_given = true;
      if (argument.size() > 5) {
        line.values = std::string(argument.substr(6));
      } else if (i + 1 < arguments.size()) {
        line.values = std::string(arguments[++i]);
      } else {
        return usage("--set needs six values, for example --set 7,1,15,1,14,1");
      }
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      return usage("unknown option '" + std::string(argument) + "'");
    } else if (line.folder_given) {
      return usage("one folder at most, but '" + std::string(argument) + "' follows '" + line.folder + "'");
    } else {
      line.folder = std::string(argument);
      line.folder_given = true;
    }
  }
  if (contrast) line.action = CommandLine::Action::Contrast;
  return line;
}

std::string UsageText() {
  return "Usage: vcraft-colors [--terminal-palette] [--no-mouse] [--ascii] [FOLDER]\n"
         "       vcraft-colors --show [FOLDER]\n"
         "       vcraft-colors --set T,t,V,v,L,l [FOLDER]\n"
         "       vcraft-colors --contrast [--set T,t,V,v,L,l] [FOLDER]\n"
         "\n"
         "Shows the data-entry screen of the CV package in the six colours kept in\n"
         "FOLDER/VCRAFT.CFG (the current folder by default), and lets you change them.\n"
         "\n"
         "Keys:\n"
         "  F1   open the \"Colors\" chart and type six new values, then Enter\n"
         "  F3   quit; the file is left as it was\n"
         "  F10  save the colours in use to VCRAFT.CFG and quit\n"
         "A click on a key's name on the status line is that key; in the chart, a\n"
         "click on a colour types its number.\n"
         "\n"
         "The six values, in order: title foreground and background, value\n"
         "foreground and background, label foreground and background.\n"
         "Foregrounds go from 0 to 31 (16 to 31 blink), backgrounds from 0 to 15.\n"
         "\n"
         "Options:\n"
         "  --show               print the six values of VCRAFT.CFG, as 7,1,15,1,14,1\n"
         "  --set T,t,V,v,L,l    write these six values to VCRAFT.CFG, safely\n"
         "  --contrast           tell how well each pair reads: its contrast, as\n"
         "                       \"label 9 on 1: 2.6:1 hard to read\"; with --set, of\n"
         "                       the values given, which are then not saved\n"
         "  --terminal-palette   use the terminal's own 16 colours, not the PC's\n"
         "  --no-mouse           leave the mouse to the terminal, for selecting text\n"
         "  --ascii              draw lines and shades in ASCII, for a font that lacks\n"
         "                       them or a log of the screen\n"
         "  --help               show this text\n"
         "  --version            show the version\n"
         "\n"
         "After a save, each pair that is hard to read (below 3:1) is named on stderr.\n"
         "--show, --set and --contrast need no terminal. See vcraft-colors(1).\n";
}

}  // namespace shell
