// The whole program on the console host, with a console in memory: keys in,
// the file out, and a request to end while a save is under way.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <string>

#include "fake_console.h"
#include "host/win32/console_backend.h"
#include "host/win32/end_requests.h"
#include "host/win32/support/win32_test_machine.h"
#include "shell/locations.h"
#include "shell/program.h"

namespace {

using testing_support::FakeConsole;

// The program on a console in memory; `once_running` acts at the first
// repaint pass, when the keys are trapped, as a user at the preview would,
// and `once_changed` at the first pass with the title foreground changed.
struct OnConsole : pc::CheckPointObserver {
  testing_support::TempFolder folder;
  testing_support::FaultyFileSystem files{WidePath(folder)};
  FakeConsole console;
  host::win32::EndRequests ends;
  std::function<void()> once_running, once_changed;
  std::optional<shell::Outcome> outcome;
  shell::Program* program = nullptr;

  OnConsole() { folder.Write("VCRAFT.CFG", "7,1,15,1,14,1\r\n"); }
  void OnCheckPoint(std::uint64_t, int location) override {
    if (location != shell::location::kRepaint) return;
    if (once_running) std::exchange(once_running, nullptr)();
    if (once_changed && program->Scheme()[0] != 7.0f) std::exchange(once_changed, nullptr)();
  }
  void Run() {
    host::win32::ConsoleBackend backend(console, ends);
    pc::Machine machine(backend);
    machine.Observe(this);
    shell::Program running(machine, files);
    program = &running;
    outcome = running.Run();
  }
  void Type(const std::wstring& text) {
    for (wchar_t c : text) console.QueueKey(c == L'\r' ? VK_RETURN : 0, c);
  }
};

TEST(ProgramOnConsole, ColoursTypedAfterF1AreSavedByF10) {
  OnConsole run;
  run.once_running = [&run] {
    run.console.QueueKey(VK_F1, 0, SHIFT_PRESSED);
    run.Type(L"0,15,15,0,15,0\r");
  };
  run.once_changed = [&run] { run.console.QueueKey(VK_F10, 0, LEFT_ALT_PRESSED); };
  run.Run();
  ASSERT_TRUE(run.outcome);
  EXPECT_EQ(run.outcome->status, 0);
  EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), "0,15,15,0,15,0\r\n");
  EXPECT_EQ(run.console.Active(), FakeConsole::kUser);
}

TEST(ProgramOnConsole, F3EndsTheProgramAtOnceWhileTheConsoleIsTooSmallAndF1AndF10Wait) {
  OnConsole run;
  run.folder.Write("VCRAFT.CFG", "7.6,1,15,1,14,1\n");  // F10 would write it as 8,1,15,1,14,1
  std::atomic<bool> small{false}, ended{false};
  run.once_running = [&] {
    run.console.Resize(70, 20, true);
    run.console.QueueKey(VK_F1, 0);
    run.console.QueueKey(VK_F10, 0);
    small = true;
  };
  // F3 once the program has taken F1 and F10 and waits; a program that has
  // not ended well after it is stopped, so that the test fails rather than hangs.
  std::thread user([&] {
    while (!small || run.console.Unread() != 0) Sleep(1);
    Sleep(50);
    run.console.QueueKey(VK_F3, 0);
    for (int waited = 0; waited < 10000 && !ended; ++waited) Sleep(1);
    if (!ended) host::win32::EndRequests::Handle(CTRL_C_EVENT);
  });
  run.Run();
  ended = true;
  user.join();
  ASSERT_TRUE(run.outcome);
  EXPECT_EQ(run.outcome->status, 0);
  EXPECT_EQ(run.outcome->end, pc::EndReason::None);
  EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), "7.6,1,15,1,14,1\n");
  EXPECT_EQ(run.console.Active(), FakeConsole::kUser);
}

TEST(ProgramOnConsole, CtrlCDuringTheSaveLetsItCompleteAndEndsAsF10Does) {
  OnConsole run;
  run.folder.Write("VCRAFT.CFG", "7, 1,15,1,14,1");
  run.files.on_write = [] { host::win32::EndRequests::Handle(CTRL_C_EVENT); };
  run.once_running = [&run] { run.console.QueueKey(VK_F10, 0); };
  run.Run();
  ASSERT_TRUE(run.outcome);
  EXPECT_EQ(run.outcome->status, 0);
  EXPECT_EQ(run.outcome->end, pc::EndReason::None);
  EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), "7,1,15,1,14,1\r\n");
  EXPECT_EQ(run.folder.Entries(), std::vector<std::string>{"VCRAFT.CFG"});
}

TEST(ProgramOnConsole, CtrlCEndsTheProgramWithTheConsoleBackAndTheFileAsItWas) {
  OnConsole run;
  run.folder.Write("VCRAFT.CFG", "7, 1,15,1,14,1");
  run.once_running = [] { host::win32::EndRequests::Handle(CTRL_C_EVENT); };
  run.Run();
  ASSERT_TRUE(run.outcome);
  EXPECT_EQ(run.outcome->end, pc::EndReason::Interrupt);
  EXPECT_EQ(run.folder.Read("VCRAFT.CFG"), "7, 1,15,1,14,1");
  EXPECT_EQ(run.console.Active(), FakeConsole::kUser);
}

}  // namespace
