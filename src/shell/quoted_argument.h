#pragma once
// An argument written so that the user's shell passes it on unchanged, for a
// command the program tells the user to run.

#include <string>
#include <string_view>

namespace shell {

enum class Quoting {
  // dash, bash, zsh, ksh alike: single quotes around an argument with any
  // character outside a few safe ones (or a leading `=`), '\'' for a quote.
  // One with a control character, or a byte that is not UTF-8, is written as
  // "$(printf '...')" with octal escapes, so that none reaches the terminal;
  // printf's output loses trailing line ends, which only a folder keeps (by
  // a closing slash).
  Posix,
  // cmd and PowerShell alike: double quotes around an argument with any
  // character outside a few safe ones, backslashes before the closing quote
  // doubled. A name cannot hold a quote or a control character on Windows;
  // in the text either is shown as printable, and the command not meant to run.
  Windows,
};

std::string QuotedArgument(std::string_view argument, Quoting quoting);

// A folder as an argument that no command line takes for an option: one that
// begins with a dash is written as ./-x (.\-x).
std::string QuotedFolder(std::string_view folder, Quoting quoting);

}  // namespace shell
