#include "shell/program.h"

#include <functional>
#include <new>
#include <tuple>

#include "shell/locations.h"

namespace shell {

using Code = pc::Key::Code;

Program::Program(pc::Machine& machine, pc::FileSystem& files)
    : machine_(machine), console_(machine, files), windows_(machine, console_) {}

void Program::StartUp() {
  console_.CheckPoint(location::kStartConsole);
  console_.Start();
  console_.CheckPoint(location::kFirstClear);
  console_.Cls();
  console_.CheckPoint(location::kSetSizes);
  windows_.SetStartUpSizes();
  console_.CheckPoint(location::kCreateTables);
  windows_.CreateTables();
  console_.CheckPoint(location::kLoadScheme);
  LoadColorScheme();
  console_.CheckPoint(location::kSelectValuePair);
  console_.SetColors(scheme_.ValueFg, scheme_.ValueBg);
  console_.CheckPoint(location::kClearInValuePair);
  console_.Cls();
  console_.CheckPoint(location::kBindKeys);
  console_.BindKey(Code::F1, [this] { ChangeColors(); });
  console_.BindKey(Code::F3, [this] { QuitNoSave(); });
  console_.BindKey(Code::F10, [this] { QuitAndSave(); });
  console_.CheckPoint(location::kEnableKeys);
  console_.EnableKey(Code::F1);
  console_.EnableKey(Code::F3);
  console_.EnableKey(Code::F10);
}

Outcome Program::Run() {
  return Guarded([this] {
    StartUp();
    for (;;) {
      // A pass that leaves every cell, the cursor and the colours as they were,
      // with no handler run, is a fixed point: wait for something to happen.
      auto state = [this] {
        return std::make_tuple(machine_.VideoChangeCount(), console_.CursorRow(), console_.CursorColumn(),
                               console_.Attribute(), console_.HandlerRuns());
      };
      const auto before = state();
      console_.CheckPoint(location::kRepaint);
      RepaintPreview();
      if (state() == before) {
        machine_.ShowFrame();
        machine_.WaitForEvent();
      }
    }
  });
}

Outcome Program::Guarded(const std::function<void()>& body) {
  try {
    body();
    return {};
  } catch (const console::ProgramEnd& end) {
    machine_.ShowLastFrame();
    return Outcome{end.status, {}, {}, console_.Warning(), end.signal};
  } catch (const console::RuntimeError& error) {
    console_.AbandonFiles();
    const std::string report = console_.ShowErrorReport(error);
    return Outcome{error.code, report, error.sentence, {}, 0};
  } catch (const std::bad_alloc&) {
    // A run-time error like any other; a save has put back what it changed.
    console_.AbandonFiles();
    const console::RuntimeError error{console::kOutOfMemory, console_.Location(),
                                      "there was not enough memory to go on"};
    const std::string report = console_.ShowErrorReport(error);
    return Outcome{error.code, report, error.sentence, {}, 0};
  }
}

}  // namespace shell
