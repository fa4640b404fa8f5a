#include "windows/locations.h"
#include "windows/window_stack.h"

namespace windows {

void WindowStack::PrintInWindow(std::int16_t line, std::string_view text) {
  const WindowRecord window = TopWindow();
  if (window.number == 0) return;
  console_.CheckPoint(location::kPrintInWindow);
  const Rect& w = window.rect;
  CentredText(w.top + line, w.left, w.left + w.width, text, window.attribute);
}

void WindowStack::PrintInWindowAt(std::int16_t row_offset, std::int16_t column_offset, std::string_view text) {
  const WindowRecord window = TopWindow();
  if (window.number == 0) return;
  console_.CheckPoint(location::kPrintInWindowAt);
  Text(window.rect.top + row_offset, window.rect.left + column_offset, text, window.attribute);
}

void WindowStack::ClearWindow() {
  const WindowRecord window = TopWindow();
  if (window.number == 0) return;
  console_.CheckPoint(location::kClearWindow);
  const Rect& w = window.rect;
  Fill(w.top + 1, w.left + 1, w.height - 2, w.width - 2, kBlank, window.attribute);
}

}  // namespace windows
