#include "windows/locations.h"
#include "windows/window_stack.h"

namespace windows {

void WindowStack::TitleWindow(std::int16_t position, std::string_view title) {
  const int n = Count();
  if (n < 1 || title.empty() || position < 1 || position > 6) return;
  const auto i = static_cast<std::size_t>(n);
  const int top = data_.WinTop[i];
  const int left = data_.WinLeft[i];
  const int width = data_.WinWidth[i];
  const std::int16_t attribute = data_.WinAttr[i];
  const int row = position <= 3 ? top : top + data_.WinHeight[i] - 1;
  const int len = static_cast<int>(title.size());
  console_.CheckPoint(location::kTitle);
  switch (position) {
    case 1:
    case 4:
      Text(row, left + 2, title, attribute);
      break;
    case 2:
    case 5:
      CentredText(row, left, left + width - 1, title, attribute);
      break;
    default:
      Text(row, left + width - len - 2, title, attribute);
      break;
  }
}

}  // namespace windows
