#include "windows/locations.h"
#include "windows/window_stack.h"

namespace windows {

void WindowStack::PrintInWindow(std::int16_t line, std::string_view text) {
  const std::optional<WindowRecord> top = TopWindow();
  if (!top) return;
  console_.CheckPoint(location::kPrintInWindow);
  const Rect& w = top->rect;
  CentredText(w.top + line, w.left, w.left + w.width, text, top->attribute);
}

void WindowStack::PrintInWindowAt(std::int16_t row_offset, std::int16_t column_offset, std::string_view text) {
  const std::optional<WindowRecord> top = TopWindow();
  if (!top) return;
  console_.CheckPoint(location::kPrintInWindowAt);
  Text(top->rect.top + row_offset, top->rect.left + column_offset, text, top->attribute);
}

void WindowStack::ClearWindow() {
  const std::optional<WindowRecord> top = TopWindow();
  if (!top) return;
  console_.CheckPoint(location::kClearWindow);
  const Rect& w = top->rect;
  Fill(w.top + 1, w.left + 1, w.height - 2, w.width - 2, kBlank, top->attribute);
}

}  // namespace windows
