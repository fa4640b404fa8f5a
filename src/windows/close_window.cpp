#include "windows/locations.h"
#include "windows/window_stack.h"

namespace windows {

void WindowStack::CloseWindow() {
  const std::optional<WindowRecord> top = TopWindow();
  console_.CheckPoint(location::kCheckStack);
  if (!top) {
    console_.PrintLine("NO WINDOW TO REMOVE");
    return;
  }
  const Rect region = SavedRegion(top->rect, top->shadow);
  console_.CheckPoint(location::kRestoreRegion);
  RestoreRegion(region, Index(data_.WinBufPos[top->number]));
  console_.CheckPoint(location::kPopWindow);
  data_.WindowCount = static_cast<float>(top->number - 1);
}

}  // namespace windows
