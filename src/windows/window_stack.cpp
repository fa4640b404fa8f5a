#include "windows/window_stack.h"

#include <algorithm>
#include <limits>

#include "text/numbers.h"
#include "video/video_access.h"

namespace windows {

namespace {

constexpr int kRows = pc::kScreenRows;
constexpr int kColumns = pc::kScreenColumns;

bool OnScreen(int row, int column, int height, int width) {
  return row >= 1 && column >= 1 && height >= 1 && width >= 1 && row + height - 1 <= kRows &&
         column + width - 1 <= kColumns;
}

auto I16(int value) { return static_cast<std::int16_t>(value); }

}  // namespace

std::int16_t ColorAttr(std::int16_t foreground, std::int16_t background) {
  return I16(foreground + 16 * background + (foreground > 15 ? 112 : 0));
}

std::vector<Rect> GrowthSteps(const Rect& window) {
  const auto [top, left, height, width] = window;
  if (height < 1 || width < 1) return {window};
  int r1 = top + height / 2;
  int r2 = top + height - height / 2;
  int c1 = left + width / 2;
  int c2 = left + width - width / 2;
  const int step = std::min(width / height + 1, 4);
  std::vector<Rect> steps;
  do {
    if (r1 > top) --r1;
    if (r2 < top + height) ++r2;
    if (c1 > left) c1 = std::max(c1 - step, left);
    if (c2 < left + width) c2 = std::min(c2 + step, left + width);
    steps.push_back({r1, c1, r2 - r1, c2 - c1});
  } while (!(r1 == top && r2 == top + height && c1 == left && c2 == left + width));
  return steps;
}

Rect SavedRegion(const Rect& window, ShadowSide shadow) {
  const auto [top, left, height, width] = window;
  if (shadow == ShadowSide::kLeft) return {top, left - 2, height + 1, width + 2};
  if (shadow == ShadowSide::kRight) return {top, left, height + 1, width + 2};
  return window;
}

std::size_t WindowStack::Index(float value) {
  // NaN, negatives and values past any array's size all land outside the
  // arrays without an undefined conversion; callers clamp to their span.
  const double rounded = text::RoundHalfEven(value);
  if (!(rounded > 0)) return 0;
  if (rounded >= 4294967296.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::size_t>(rounded);
}

int WindowStack::Count() const {
  // Never past the last record, so that the count can index the arrays.
  const std::size_t last = data_.WinTop.empty() ? 0 : data_.WinTop.size() - 1;
  return static_cast<int>(std::min(Index(data_.WindowCount), last));
}

void WindowStack::SetStartUpSizes() {
  data_.MaxWindows = kMaxWindows;
  data_.SaveBufferSize = kSaveBufferSize;
}

void WindowStack::CreateTables() {
  const auto entries = static_cast<std::size_t>(std::max<int>(data_.MaxWindows, 0)) + 1;
  for (auto* array : {&data_.WinTop, &data_.WinLeft, &data_.WinHeight, &data_.WinWidth, &data_.WinAttr,
                      &data_.WinFrame, &data_.WinShadow}) {
    array->assign(entries, 0);
  }
  data_.WinBufPos.assign(entries + 1, 0.0f);
  data_.SaveBuffer.assign(Index(data_.SaveBufferSize) + 1, 0);
  data_.WindowCount = 0;
}

WindowRecord WindowStack::TopWindow() const {
  const int n = Count();
  if (n < 1) return {};
  const auto i = static_cast<std::size_t>(n);
  return WindowRecord{i, {data_.WinTop[i], data_.WinLeft[i], data_.WinHeight[i], data_.WinWidth[i]},
                      data_.WinAttr[i], ShadowSide{data_.WinShadow[i]}};
}

void WindowStack::Text(int row, int column, std::string_view text, std::int16_t attribute) {
  if (text.empty() || row < 1 || row > kRows) return;
  const int last = column + static_cast<int>(text.size()) - 1;
  if (column >= 1 && last <= kColumns) {
    video::QPRINT(machine_, I16(row), I16(column), text, attribute);
    return;
  }
  const int first = std::max(column, 1);
  const int end = std::min(last, kColumns);
  if (first > end) return;
  video::QPRINT(machine_, I16(row), I16(first),
                text.substr(static_cast<std::size_t>(first - column), static_cast<std::size_t>(end - first + 1)),
                attribute);
}

void WindowStack::CentredText(int row, int left, int right, std::string_view text, std::int16_t attribute) {
  if (text.empty()) return;
  const int first = video::CentredColumn(I16(left), I16(right), text.size());
  if (row >= 1 && row <= kRows && first >= 1 && first + static_cast<int>(text.size()) - 1 <= kColumns) {
    video::QPRINTC(machine_, I16(row), I16(left), I16(right), text, attribute);
  } else {
    Text(row, first, text, attribute);
  }
}

void WindowStack::Fill(int row, int column, int height, int width, std::int16_t character,
                       std::int16_t attribute) {
  const int top = std::max(row, 1);
  const int left = std::max(column, 1);
  const int bottom = std::min(row + height - 1, kRows);
  const int right = std::min(column + width - 1, kColumns);
  if (top > bottom || left > right) return;
  video::QFILL(machine_, I16(top), I16(left), I16(bottom - top + 1), I16(right - left + 1), character, attribute);
}

namespace {

// Calls visit(row, first column, columns, element offset) for the part of each
// row of the region that lies on the screen.
template <typename Visit>
void ForVisibleRows(const Rect& region, Visit visit) {
  const int first = std::max(region.left, 1);
  const int last = std::min(region.left + region.width - 1, kColumns);
  if (first > last) return;
  for (int r = 0; r < region.height; ++r) {
    const int row = region.top + r;
    if (row < 1 || row > kRows) continue;
    visit(row, first, last - first + 1, static_cast<std::size_t>(r * region.width + (first - region.left)));
  }
}

template <typename Element>
std::span<Element> From(std::span<Element> buffer, std::size_t offset) {
  return buffer.subspan(std::min(offset, buffer.size()));
}

}  // namespace

void WindowStack::SaveRegion(const Rect& region, std::size_t position) {
  const auto buffer = From(std::span<std::int16_t>(data_.SaveBuffer), position);
  if (OnScreen(region.top, region.left, region.height, region.width)) {
    video::QSAVE(machine_, I16(region.top), I16(region.left), I16(region.height), I16(region.width), buffer);
    return;
  }
  ForVisibleRows(region, [&](int row, int first, int columns, std::size_t offset) {
    video::QSAVE(machine_, I16(row), I16(first), 1, I16(columns), From(buffer, offset));
  });
}

void WindowStack::RestoreRegion(const Rect& region, std::size_t position) {
  const auto buffer = From(std::span<const std::int16_t>(data_.SaveBuffer), position);
  if (OnScreen(region.top, region.left, region.height, region.width)) {
    video::QREST(machine_, I16(region.top), I16(region.left), I16(region.height), I16(region.width), buffer);
    return;
  }
  ForVisibleRows(region, [&](int row, int first, int columns, std::size_t offset) {
    video::QREST(machine_, I16(row), I16(first), 1, I16(columns), From(buffer, offset));
  });
}

}  // namespace windows
