// A failed save's command, read back by the parser that Windows programs
// take their arguments with: each folder comes back as it was.

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/win32/wide_text.h"
#include "shell/quoted_argument.h"

namespace {

using host::win32::ToUtf8;
using host::win32::ToWide;

std::vector<std::string> ArgumentsOf(const std::string& command) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(ToWide(command).c_str(), &count);
  std::vector<std::string> read;
  for (int i = 0; arguments != nullptr && i < count; ++i) read.push_back(ToUtf8(arguments[i]));
  LocalFree(arguments);
  return read;
}

TEST(QuotedCommand, EveryFolderComesBackAsItWas) {
  const std::string folders[] = {
      "C:\\Users\\ann\\cv", "C:\\Users\\ann\\my cv", "D:\\my cv\\", "\\\\server\\share\\cv 1\\\\", "it's",
      "a,b;c&d|e", "J\xC3\xBCrgen (2024) 100%", "", "D:\\",
  };
  for (const std::string& folder : folders) {
    const std::string command = "vcraft-colors.exe --set " +
                                shell::QuotedArgument("4,0,15,2,14,3", shell::Quoting::Windows) + " " +
                                shell::QuotedFolder(folder, shell::Quoting::Windows);
    const std::vector<std::string> expected{"vcraft-colors.exe", "--set", "4,0,15,2,14,3", folder};
    EXPECT_EQ(ArgumentsOf(command), expected) << command;
  }
  // One that begins with a dash comes back as a path to the same folder.
  EXPECT_EQ(ArgumentsOf("x " + shell::QuotedFolder("-x y", shell::Quoting::Windows)),
            (std::vector<std::string>{"x", ".\\-x y"}));
}

}  // namespace
