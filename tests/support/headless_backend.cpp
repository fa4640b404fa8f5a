#include "support/headless_backend.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace testing_support {

void HeadlessBackend::KeyAtCheckPoint(std::uint64_t check_point, pc::Key key) {
  timed_.push_back({check_point, 0, pc::Event::OfKey(key), pc::EndReason::None, {}});
}

void HeadlessBackend::KeyWhenWaiting(pc::Key key) { when_waiting_.push_back(pc::Event::OfKey(key)); }

void HeadlessBackend::ClickWhenWaiting(int row, int column) { when_waiting_.push_back(pc::Event::ClickAt(row, column)); }

void HeadlessBackend::ClickAtLocation(int location, int row, int column) {
  timed_.push_back({0, location, pc::Event::ClickAt(row, column), pc::EndReason::None, {}});
}

void HeadlessBackend::TypeWhenWaiting(std::string_view text) {
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      KeyWhenWaiting(pc::Key::Of(pc::Key::Code::Enter));
    } else {
      KeyWhenWaiting(pc::Key::Character(static_cast<std::uint8_t>(c)));
    }
  }
}

void HeadlessBackend::EndAtCheckPoint(std::uint64_t check_point, pc::EndReason reason) {
  timed_.push_back({check_point, 0, std::nullopt, reason, {}});
}

void HeadlessBackend::KeyAtLocation(int location, pc::Key key) {
  timed_.push_back({0, location, pc::Event::OfKey(key), pc::EndReason::None, {}});
}

void HeadlessBackend::AtLocation(int location, std::function<void()> action) {
  timed_.push_back({0, location, std::nullopt, pc::EndReason::None, std::move(action)});
}

void HeadlessBackend::OnCheckPoint(std::uint64_t count, int location) {
  auto due = [count, location](const Timed& t) {
    return t.check_point == 0 ? t.location == location : t.check_point <= count;
  };
  std::vector<std::function<void()>> actions;
  for (const Timed& t : timed_) {
    if (!due(t)) continue;
    if (t.event) arrived_.push_back(*t.event);
    if (t.end != pc::EndReason::None) end_ = t.end;
    if (t.action) actions.push_back(t.action);
  }
  timed_.erase(std::remove_if(timed_.begin(), timed_.end(), due), timed_.end());
  for (const auto& action : actions) action();
}

void HeadlessBackend::Poll(std::vector<pc::Event>& out) {
  out.insert(out.end(), arrived_.begin(), arrived_.end());
  arrived_.clear();
  if (end_ != pc::EndReason::None && !end_told_) {
    out.push_back(pc::Event::EndBy(end_));
    end_told_ = true;
  }
}

void HeadlessBackend::Wait() {
  ++waits_;
  if (!arrived_.empty() || end_ != pc::EndReason::None) return;
  if (when_waiting_.empty()) throw ScriptExhausted{};
  arrived_.push_back(when_waiting_.front());
  when_waiting_.pop_front();
}

void HeadlessBackend::Present(const pc::ScreenImage& image) {
  ++presents_;
  std::memcpy(shown_.data(), image.cells, shown_.size());
  if (keep_frames_) frames_.push_back(shown_);
}

}  // namespace testing_support
