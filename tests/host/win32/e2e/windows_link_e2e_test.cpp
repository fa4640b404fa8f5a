// vcraft-colors.exe under Wine with a link whose file has gone in the place
// of VCRAFT.CFG, made on the Unix side: Wine shows such a link as nothing at
// all, and a save must still not replace it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/pty_terminal.h"
#include "support/test_machine.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

TEST(WindowsLinks, ALinkWhoseFileHasGoneIsRefusedNotReplacedByAFile) {
  testing_support::TempFolder folder;
  const std::string link = folder.Path() + "/VCRAFT.CFG";
  ASSERT_EQ(::symlink("gone.cfg", link.c_str()), 0);
  PtyTerminal t;
  t.Start(VCRAFT_WINE, folder.Path(),
          {{"WINEPREFIX", VCRAFT_WINE_PREFIX}, {"WINEDEBUG", "-all"}, {"WINEDLLOVERRIDES", "winemenubuilder.exe=d"}},
          {VCRAFT_WINDOWS_PROGRAM, "--set", "1,2,3,4,5,6", "."});
  EXPECT_EQ(t.Wait(60s), 53) << t.Stderr();
  EXPECT_NE(t.Stderr().find("(open: No such file or directory); no file was created"), std::string::npos)
      << t.Stderr();
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
}

}  // namespace
}  // namespace e2e
