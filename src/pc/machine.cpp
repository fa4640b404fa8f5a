#include "pc/machine.h"

#include <new>

namespace pc {

std::unique_ptr<std::uint8_t, Machine::Free> Machine::AdapterMemory() {
  void* bytes = std::calloc(2, kSegmentBytes);
  if (bytes == nullptr) throw std::bad_alloc();
  return std::unique_ptr<std::uint8_t, Free>(static_cast<std::uint8_t*>(bytes));
}

std::uint8_t Machine::ReadPort(std::uint16_t port) {
  if (port != kColorStatusPort && port != kMonoStatusPort) return 0xFF;
  const CrtTiming& timing = port == kMonoStatusPort ? kMonoCrt : kColorCrt;
  Clock& clock = GetClock();
  Nanos now = clock.Now();
  // A second poll at the same instant is a spin: emulated time then moves on
  // to the next change of the bit.
  if (now == last_poll_) {
    clock.PollPause(timing.NextChange(now));
    now = clock.Now();
  }
  last_poll_ = now;
  return static_cast<std::uint8_t>(0xF0 | (timing.RetraceBit(now) ? 1 : 0));
}

void Machine::PollEvents(std::vector<Event>& out) {
  if (!interrupts_enabled_) return;
  const std::size_t first = out.size();
  backend_.Poll(out);
  // Clicks become keys where they hit something, in their place among the keys.
  std::size_t kept = first;
  for (std::size_t i = first; i < out.size(); ++i) {
    Event event = out[i];
    if (event.kind == Event::Kind::Click) {
      const std::optional<Key> key = click_map_ ? click_map_(event.row, event.column) : std::nullopt;
      if (!key) continue;
      event = Event::OfKey(*key);
    }
    out[kept++] = event;
  }
  out.resize(kept);
}

void Machine::WaitForEvent() { backend_.Wait(); }

void Machine::CheckPoint(int location) {
  ++check_points_;
  if (observer_ != nullptr) observer_->OnCheckPoint(check_points_, location);
}

void Machine::SetCursor(int row, int column, bool visible) {
  if (row != cursor_row_ || column != cursor_column_ || visible != cursor_visible_) {
    cursor_row_ = row;
    cursor_column_ = column;
    cursor_visible_ = visible;
    ++cursor_changes_;
  }
}

ScreenImage Machine::Image() const {
  ScreenImage image;
  image.cells = (mode_.Monochrome() ? mono_ : color_).Data();
  image.monochrome = mode_.Monochrome();
  image.cursor_row = cursor_row_;
  image.cursor_column = cursor_column_;
  image.cursor_visible = cursor_visible_;
  return image;
}

}  // namespace pc
