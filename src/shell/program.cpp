#include "shell/program.h"

#include <functional>
#include <new>
#include <optional>
#include <tuple>

#include "shell/locations.h"

namespace shell {

using Code = pc::Key::Code;

Program::Program(pc::Machine& machine, pc::FileSystem& files)
    : machine_(machine), console_(machine, files), windows_(machine, console_) {
  machine_.MapClicks([this](int row, int column) { return ClickedKey(row, column); });
}

Program::~Program() { machine_.MapClicks({}); }

std::optional<pc::Key> Program::ClickedKey(int row, int column) const {
  if (auto key = StatusLineClick(row, column)) return key;
  return ChartClick(row, column);
}

bool Program::Shows(int row, int column, std::string_view text) const {
  if (row < 1 || row > pc::kScreenRows || column < 1 ||
      column + static_cast<int>(text.size()) - 1 > pc::kScreenColumns) {
    return false;
  }
  const pc::VideoSegment& screen = machine_.ActiveSegment();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint16_t offset = pc::CellAddress(row, column + static_cast<int>(i), pc::kScreenColumns);
    if (screen.Read(offset) != static_cast<std::uint8_t>(text[i])) return false;
  }
  return true;
}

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
  Outcome outcome;
  try {
    body();
  } catch (const console::ProgramEnd& end) {
    machine_.ShowLastFrame();
    outcome = Outcome{end.status, {}, {}, console_.Warning(), end.end, {}};
  } catch (const console::RuntimeError& error) {
    outcome = Failed(error);
  } catch (const std::bad_alloc&) {
    // A run-time error like any other; a save has put back what it changed.
    outcome = Failed({console::kOutOfMemory, console_.Location(), "there was not enough memory to go on"});
  }
  outcome.saved = saved_;
  return outcome;
}

Outcome Program::Failed(const console::RuntimeError& error) {
  console_.AbandonFiles();
  Outcome outcome{error.code, console_.ShowErrorReport(error), error.sentence, {}, pc::EndReason::None, {}};
  // The colours are lost with the program unless the user is told them.
  if (location::InSave(error.location)) outcome.unsaved = scheme_;
  return outcome;
}

}  // namespace shell
