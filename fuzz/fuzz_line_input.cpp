// Any key sequence into the line input and its number scan: more than 255
// characters, floods of Backspace and Esc, function keys and values picked
// with the mouse in between.

#include <cstddef>
#include <cstdint>

#include "console/console.h"
#include "support/headless_backend.h"
#include "support/no_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using pc::Key;
  using Code = Key::Code;
  testing_support::HeadlessBackend backend;
  testing_support::NoFiles files;
  pc::Machine machine(backend);
  console::Console con(machine, files);
  con.Start();
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    switch (b) {
      case 0xF0: backend.KeyWhenWaiting(Key::Of(Code::Enter)); break;
      case 0xF1: backend.KeyWhenWaiting(Key::Of(Code::Backspace)); break;
      case 0xF2: backend.KeyWhenWaiting(Key::Of(Code::Left)); break;
      case 0xF3: backend.KeyWhenWaiting(Key::Of(Code::Escape)); break;
      case 0xF4: backend.KeyWhenWaiting(Key::Of(Code::F1)); break;
      case 0xF5: backend.KeyWhenWaiting(Key::Of(Code::F10)); break;
      case 0xF6:
        if (i + 1 < size) backend.KeyWhenWaiting(Key::PickedValue(static_cast<std::uint8_t>(data[++i] % 16)));
        break;
      default: backend.KeyWhenWaiting(Key::Character(b)); break;
    }
  }
  const int row = size > 0 ? 1 + data[0] % 25 : 22;
  try {
    for (;;) {
      con.Locate(row, 1);
      const auto values = con.InputNumbers("   Enter six color values seperated by comma's (0-15) ", 6);
      if (values.size() != 6) __builtin_trap();
    }
  } catch (const testing_support::ScriptExhausted&) {
  }
  return 0;
}
