#include "windows/locations.h"
#include "windows/window_stack.h"

namespace windows {

void WindowStack::PrintInWindow(std::int16_t line, std::string_view text) {
  const int n = Count();
  if (n < 1) return;
  const auto i = static_cast<std::size_t>(n);
  console_.CheckPoint(location::kPrintInWindow);
  const int left = data_.WinLeft[i];
  CentredText(data_.WinTop[i] + line, left, left + data_.WinWidth[i], text, data_.WinAttr[i]);
}

void WindowStack::PrintInWindowAt(std::int16_t row_offset, std::int16_t column_offset, std::string_view text) {
  const int n = Count();
  if (n < 1) return;
  const auto i = static_cast<std::size_t>(n);
  console_.CheckPoint(location::kPrintInWindowAt);
  Text(data_.WinTop[i] + row_offset, data_.WinLeft[i] + column_offset, text, data_.WinAttr[i]);
}

void WindowStack::ClearWindow() {
  const int n = Count();
  if (n < 1) return;
  const auto i = static_cast<std::size_t>(n);
  console_.CheckPoint(location::kClearWindow);
  Fill(data_.WinTop[i] + 1, data_.WinLeft[i] + 1, data_.WinHeight[i] - 2, data_.WinWidth[i] - 2, 32,
       data_.WinAttr[i]);
}

}  // namespace windows
