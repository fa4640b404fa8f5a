#include "windows/locations.h"
#include "windows/window_stack.h"

namespace windows {

void WindowStack::CloseWindow() {
  const WindowRecord window = TopWindow();
  console_.CheckPoint(location::kCheckStack);
  if (window.number == 0) {
    console_.PrintLine("NO WINDOW TO REMOVE");
    return;
  }
  const Rect region = SavedRegion(window.rect, window.shadow);
  console_.CheckPoint(location::kRestoreRegion);
  RestoreRegion(region, Index(data_.WinBufPos[window.number]));
  console_.CheckPoint(location::kPopWindow);
  data_.WindowCount = static_cast<float>(window.number - 1);
}

}  // namespace windows
