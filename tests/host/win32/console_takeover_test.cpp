// The console taken and handed back, on a console in memory: every way out
// puts the user's buffer and input mode back, a crash among them.

#include "host/win32/console_takeover.h"

#include <gtest/gtest.h>

#include "fake_console.h"

namespace {

using host::win32::ConsoleTakeover;
using testing_support::FakeConsole;

constexpr DWORD kRunning = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;

// The filter that was there before, standing in for the system's.
int g_earlier_calls = 0;
LONG WINAPI EarlierFilter(EXCEPTION_POINTERS*) {
  ++g_earlier_calls;
  return EXCEPTION_CONTINUE_SEARCH;
}

LPTOP_LEVEL_EXCEPTION_FILTER CurrentFilter() {
  const LPTOP_LEVEL_EXCEPTION_FILTER current = SetUnhandledExceptionFilter(nullptr);
  SetUnhandledExceptionFilter(current);
  return current;
}

TEST(ConsoleTakeover, ACrashHandsTheConsoleBackFirstAndThenGoesWhereItWentBefore) {
  const LPTOP_LEVEL_EXCEPTION_FILTER outer = SetUnhandledExceptionFilter(EarlierFilter);
  g_earlier_calls = 0;
  FakeConsole console(100, 30);
  const DWORD user_mode = console.InputMode();
  {
    ConsoleTakeover takeover(console);
    takeover.FitToUserWindow();
    takeover.Show(kRunning);
    takeover.HandBackOnCrash();
    ASSERT_EQ(console.Active(), takeover.Own());
    EXPECT_EQ(console.InputMode(), kRunning);
    const LPTOP_LEVEL_EXCEPTION_FILTER crash = CurrentFilter();
    ASSERT_NE(crash, &EarlierFilter);
    EXPECT_EQ(crash(nullptr), EXCEPTION_CONTINUE_SEARCH);
    EXPECT_EQ(g_earlier_calls, 1) << "the crash goes on where it went";
    EXPECT_EQ(console.Active(), FakeConsole::kUser);
    EXPECT_EQ(console.InputMode(), user_mode);
    EXPECT_TRUE(console.Own().closed);
    EXPECT_EQ(console.User().writes, 0);
  }
  EXPECT_EQ(CurrentFilter(), &EarlierFilter) << "once handed back, a crash is not ours";
  SetUnhandledExceptionFilter(outer);
}

}  // namespace
