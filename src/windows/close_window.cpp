#include "windows/locations.h"
#include "windows/window_stack.h"

namespace windows {

void WindowStack::CloseWindow() {
  const int n = Count();
  console_.CheckPoint(location::kCheckStack);
  if (n == 0) {
    console_.PrintLine("NO WINDOW TO REMOVE");
    return;
  }
  const auto i = static_cast<std::size_t>(n);
  const Rect region = SavedRegion(data_.WinTop[i], data_.WinLeft[i], data_.WinHeight[i], data_.WinWidth[i],
                                  data_.WinShadow[i]);
  console_.CheckPoint(location::kRestoreRegion);
  RestoreRegion(region, Index(data_.WinBufPos[i]));
  console_.CheckPoint(location::kPopWindow);
  data_.WindowCount = static_cast<float>(n - 1);
}

}  // namespace windows
