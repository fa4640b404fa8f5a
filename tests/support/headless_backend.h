#pragma once
// The tests' backend: keys and signals from a script, a fake clock, and the
// screens shown kept for inspection.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/backend.h"
#include "pc/machine.h"
#include "support/fake_clock.h"

namespace testing_support {

// Thrown when the program waits for a key and the script has none left.
struct ScriptExhausted {};

class HeadlessBackend : public pc::Backend, public pc::CheckPointObserver {
 public:
  // The key arrives at the given check point (counted from 1 since start).
  void KeyAtCheckPoint(std::uint64_t check_point, pc::Key key);
  // The keys arrive, one each time the program waits for one.
  void KeyWhenWaiting(pc::Key key);
  void TypeWhenWaiting(std::string_view text);  // '\r' becomes Enter
  // A click of the left button on a cell (1-based), when the program waits
  // or at the first check point before the given statement.
  void ClickWhenWaiting(int row, int column);
  void ClickAtLocation(int location, int row, int column);
  // A request to end arrives at the given check point.
  void EndAtCheckPoint(std::uint64_t check_point, pc::EndReason reason);
  // The key arrives at the first check point before the given statement.
  void KeyAtLocation(int location, pc::Key key);
  // The test acts at the first check point before the given statement.
  void AtLocation(int location, std::function<void()> action);
  // A request to end arrives now.
  void RequestEnd(pc::EndReason reason) { end_ = reason; }

  pc::Clock& GetClock() override { return clock_; }
  FakeClock& Fake() { return clock_; }
  void Poll(std::vector<pc::Event>& out) override;
  void Wait() override;
  void Present(const pc::ScreenImage& image) override;
  // A display still busy with the last frame, while `busy` holds.
  void Busy(bool busy) { busy_ = busy; }
  bool ReadyForFrame() override { return !busy_; }
  // Keeps the scripts' time: the machine tells it of every check point.
  void OnCheckPoint(std::uint64_t count, int location) override;

  // What the display showed last, and how often it was shown.
  const std::array<std::uint8_t, pc::kScreenBytes>& Shown() const { return shown_; }
  int Presents() const { return presents_; }
  // Every screen shown, in order, once asked to keep them.
  void KeepFrames() { keep_frames_ = true; }
  const std::vector<std::array<std::uint8_t, pc::kScreenBytes>>& Frames() const { return frames_; }
  int Waits() const { return waits_; }

 private:
  struct Timed {
    std::uint64_t check_point;  // 0: at `location`
    int location = 0;
    std::optional<pc::Event> event;
    pc::EndReason end = pc::EndReason::None;
    std::function<void()> action;
  };
  FakeClock clock_;
  std::vector<Timed> timed_;
  std::deque<pc::Event> when_waiting_;
  std::deque<pc::Event> arrived_;
  pc::EndReason end_ = pc::EndReason::None;
  bool end_told_ = false;
  std::array<std::uint8_t, pc::kScreenBytes> shown_{};
  int presents_ = 0;
  bool keep_frames_ = false;
  std::vector<std::array<std::uint8_t, pc::kScreenBytes>> frames_;
  int waits_ = 0;
  bool busy_ = false;
};

}  // namespace testing_support
