// The modes the program makes on the console, on a console in memory.

#include "host/win32/console_modes.h"

#include <gtest/gtest.h>

#include "fake_console.h"

namespace {

using testing_support::FakeConsole;

TEST(ConsoleModes, SequencesAreTakenOnlyWhereTheConsoleObeysThemAndPlainOutputStaysElsewhere) {
  const struct {
    const char* what;
    FakeConsole::Sequences sequences;
    bool taken;
  } cases[] = {
      {"a console before Windows 10", FakeConsole::Sequences::Refused, false},
      {"a console that writes them as text", FakeConsole::Sequences::AsText, false},
      {"Windows 10 and later", FakeConsole::Sequences::Obeyed, true},
  };
  for (const auto& c : cases) {
    FakeConsole console(80, 25, c.sequences);
    const HANDLE own = console.CreateBuffer();
    EXPECT_EQ(host::win32::TakeVirtualTerminal(console, own), c.taken) << c.what;
    const DWORD mode = console.Own().mode;
    EXPECT_EQ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0, c.taken) << c.what;
    EXPECT_NE(mode & ENABLE_PROCESSED_OUTPUT, 0u) << c.what;
    // The cursor the check moved is back home where sequences work.
    if (c.taken) {
      EXPECT_EQ(console.Own().cursor.X, 0) << c.what;
      EXPECT_EQ(console.Own().cursor.Y, 0) << c.what;
    }
  }
}

}  // namespace
