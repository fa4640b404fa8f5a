#include "host/win32/input_pump.h"

#include <algorithm>

#include "host/win32/key_translation.h"

namespace host::win32 {

bool InputPump::Read(std::vector<pc::Event>& out) {
  bool resized = false;
  // Bounded per call, so that a flood of pasted text cannot starve the program.
  for (int reads = 0; reads < 4; ++reads) {
    const DWORD pending = console_.PendingInput();
    if (pending == 0) break;
    INPUT_RECORD records[64];
    const DWORD count = console_.ReadInput(records, std::min<DWORD>(pending, 64));
    if (count == 0) break;
    for (DWORD i = 0; i < count; ++i) {
      if (records[i].EventType == KEY_EVENT) {
        keys_.clear();
        TranslateKeyEvent(records[i].Event.KeyEvent, keys_);
        for (const pc::Key key : keys_) out.push_back(pc::Event::OfKey(key));
      } else if (records[i].EventType == MOUSE_EVENT) {
        if (const auto click = clicks_.Of(records[i].Event.MouseEvent)) out.push_back(*click);
      } else if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        resized = true;
      }
      // Focus and menu events say nothing to the program.
    }
  }
  return resized;
}

}  // namespace host::win32
