#pragma once
// The console's input into key and click events, read a bounded amount at
// a time; a change of the buffer's size is told apart, and focus and menu
// events are taken away unseen.

#include <vector>

#include "host/win32/console_api.h"
#include "host/win32/mouse_clicks.h"
#include "pc/backend.h"

namespace host::win32 {

class InputPump {
 public:
  // `mouse`: left-button presses are clicks.
  InputPump(ConsoleApi& console, bool mouse) : console_(console), clicks_(mouse) {}

  // What the console holds by now, as events into `out`: true where a
  // resize event was among it.
  bool Read(std::vector<pc::Event>& out);

 private:
  ConsoleApi& console_;
  MouseClicks clicks_;
  std::vector<pc::Key> keys_;  // of one key event
};

}  // namespace host::win32
