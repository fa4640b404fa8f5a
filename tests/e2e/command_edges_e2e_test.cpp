// The real program at the edges of what it is given: the last C1 control in
// a terminal type or a folder's name, and the first character above ASCII
// typed into the entry.

#include <gtest/gtest.h>

#include <string>

#include "e2e/launch.h"
#include "e2e/pty_terminal.h"
#include "support/test_machine.h"

namespace e2e {
namespace {

constexpr const char* kBinary = VCRAFT_BINARY;
constexpr const char* kApc = "\xC2\x9F";  // U+009F, the last C1 control

TEST(CommandEdges, TheLastC1ControlInATerminalTypeOrAFolderNameIsEscaped) {
  struct Case {
    const char* what;
    std::string term;
    std::vector<std::string> arguments;
    std::string says;
  };
  const Case cases[] = {
      {"the terminal type", std::string("xterm") + kApc + "x", {},
       "TERM=xterm?x is not a terminal type known to this system"},
      {"a folder's name", "xterm", {std::string("cv") + kApc + "x"}, "cv?x"},
      {"a folder's name, without a screen", "xterm", {"--show", std::string("cv") + kApc + "x"}, "cv?x"},
  };
  for (const Case& c : cases) {
    testing_support::TempFolder folder;
    folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n");
    PtyTerminal t;
    t.Start(kBinary, folder.Path(), {{"TERM", c.term}}, c.arguments);
    EXPECT_EQ(t.Wait(), 2) << c.what;
    const std::string err = t.Stderr();
    EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
    EXPECT_EQ(err.find(kApc), std::string::npos) << c.what << ": the control reached the terminal";
    EXPECT_EQ(err.find('\x9F'), std::string::npos) << c.what;
  }
}

TEST(CommandEdges, TypingTheFirstCharacterAboveAsciiEchoesIt) {
  // Capital C cedilla is code 128 of the PC's set; the small one, 135.
  testing_support::TempFolder folder;
  PtyTerminal t;
  ASSERT_TRUE(Launch(t, folder, "7,1,15,1,14,1\r\n")) << t.Screen();
  t.Settle();
  t.Send("\x1bOP");
  ASSERT_TRUE(t.WaitForText("Enter six color values")) << t.Screen();
  t.Settle();
  t.Send("1\xC3\x87" "2\xC3\xA7" "3");
  ASSERT_TRUE(t.WaitForText("1\xC3\x87" "2\xC3\xA7" "3")) << t.Screen();
}

}  // namespace
}  // namespace e2e
