#include "shell/quoted_argument.h"

#include <gtest/gtest.h>

#include <string>

namespace shell {
namespace {

TEST(QuotedArgument, AwkwardFolderNamesForAPosixShell) {
  struct Case {
    std::string folder, quoted;
  };
  const Case cases[] = {
      {"/home/ann/cv", "/home/ann/cv"},
      {"cv-2024_v1.2,old@host:%x+y=z", "cv-2024_v1.2,old@host:%x+y=z"},
      {"", "''"},
      {"my cv", "'my cv'"},
      {"it's", "'it'\\''s'"},
      {"'", "\\'"},
      {"''", "\\'\\'"},
      {"=ls", "'=ls'"},
      {"a=b", "a=b"},
      // Control bytes as printf writes them, with a closing slash, since the
      // shell drops the trailing line ends of a command's output.
      {"new\nline", "\"$(printf 'new\\012line/')\""},
      {"\n", "\"$(printf '\\012/')\""},
      {"cv/\n/", "\"$(printf 'cv/\\012/')\""},
      {"tab\there", "\"$(printf 'tab\\011here/')\""},
      {"it's\n%\\", "\"$(printf 'it'\\''s\\012%%\\\\/')\""},
      {"-\n", "\"$(printf './-\\012/')\""},
      {"\x01" "5", "\"$(printf '\\0015/')\""},
      {"-x", "./-x"},
      {"-", "./-"},
      {"--set", "./--set"},
      {"- x", "'./- x'"},
      {"~cv", "'~cv'"},
      {"$HOME/cv", "'$HOME/cv'"},
      {"a\\b", "'a\\b'"},
      {"`id`;rm", "'`id`;rm'"},
      {"Lebenslauf-Jürgen", "'Lebenslauf-Jürgen'"},
      // Nothing that could drive a terminal comes out as it is: ESC, BEL, DEL,
      // a C1 control in UTF-8, a byte that is not UTF-8.
      {"cv\x1b]2;owned\x07", "\"$(printf 'cv\\033]2;owned\\007/')\""},
      {"del\x7f", "\"$(printf 'del\\177/')\""},
      {"c1\xc2\x9b", "\"$(printf 'c1\\302\\233/')\""},
      {"bad\xff", "\"$(printf 'bad\\377/')\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuotedFolder(c.folder, Quoting::Posix), c.quoted) << testing::PrintToString(c.folder);
  }
}

TEST(QuotedArgument, AwkwardFolderNamesForCmdAndPowerShell) {
  struct Case {
    std::string folder, quoted;
  };
  const Case cases[] = {
      {"C:\\Users\\ann\\cv", "C:\\Users\\ann\\cv"},
      {"", "\"\""},
      {"C:\\Users\\ann\\my cv", "\"C:\\Users\\ann\\my cv\""},
      // A backslash before the closing quote would escape it.
      {"D:\\my cv\\", "\"D:\\my cv\\\\\""},
      {"\\\\server\\share\\cv 1\\\\", "\"\\\\server\\share\\cv 1\\\\\\\\\""},
      {"it's", "\"it's\""},
      {"a,b;c&d|e", "\"a,b;c&d|e\""},
      {"-x", ".\\-x"},
      {"- x", "\".\\- x\""},
      {"Lebenslauf-Jürgen", "\"Lebenslauf-Jürgen\""},
      // No Windows name holds these; a mistaken one is still shown harmlessly.
      {"say \"hi\\\"", "\"say \\\"hi\\\\\\\"\""},
      {"cv\x1b]2;owned\x07", "\"cv\\e]2;owned?\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuotedFolder(c.folder, Quoting::Windows), c.quoted) << testing::PrintToString(c.folder);
  }
}

TEST(QuotedArgument, TheValuesOfAScheme) {
  // A comma would make an array of PowerShell's, a leading dash an option.
  EXPECT_EQ(QuotedArgument("4,0,15,2,14,3", Quoting::Posix), "4,0,15,2,14,3");
  EXPECT_EQ(QuotedArgument("4,0,15,2,14,3", Quoting::Windows), "\"4,0,15,2,14,3\"");
  EXPECT_EQ(QuotedArgument("-0.4,1e-5,15,2,14,3", Quoting::Posix), "-0.4,1e-5,15,2,14,3");
  // Not a folder: no closing slash, and a leading dash is no option of printf's.
  EXPECT_EQ(QuotedArgument("-a\tb", Quoting::Posix), "\"$(printf '\\055a\\011b')\"");
}

}  // namespace
}  // namespace shell
