#pragma once
// Key events of the Windows console as the program's keys. F1, F3 and F10
// count in every Shift, Ctrl and Alt state; characters are taken as the
// terminal host takes them from UTF-8.

#include <windows.h>

#include <vector>

#include "pc/key.h"

namespace host::win32 {

// Appends the keys that `event` stands for: none, or one per repeat.
void TranslateKeyEvent(const KEY_EVENT_RECORD& event, std::vector<pc::Key>& out);

}  // namespace host::win32
