#pragma once
// The emulated PC as the program sees it: two video segments, the BIOS mode
// query, the CRT status ports, the interrupt flag, the keyboard and the
// display. Everything above this layer reaches the machine only through here.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "pc/backend.h"
#include "pc/crt_timing.h"
#include "pc/display.h"
#include "pc/key.h"
#include "pc/video_segment.h"

namespace pc {

inline constexpr std::uint16_t kColorSegment = 0xB800;
inline constexpr std::uint16_t kMonoSegment = 0xB000;
inline constexpr std::uint16_t kColorStatusPort = 0x3DA;
inline constexpr std::uint16_t kMonoStatusPort = 0x3BA;

struct VideoMode {
  std::uint8_t mode = 3;
  std::uint8_t columns = 80;

  // Mode 7 is the monochrome adapter's; every other mode is the colour one's.
  bool Monochrome() const { return mode == 7; }
};
inline constexpr VideoMode kMonochromeText{7, 80};

// Told at every check point, with the running count of them and the
// statement that follows: the tests' scripts keep time by it.
class CheckPointObserver {
 public:
  virtual ~CheckPointObserver() = default;
  virtual void OnCheckPoint(std::uint64_t count, int location) = 0;
};

// The PC; its display step is the Display's, which scans the active page.
class Machine : private ScannedPage {
 public:
  explicit Machine(Backend& backend) : backend_(backend), display_(backend, *this) {}
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // BIOS video service, function 0Fh.
  VideoMode BiosVideoMode() const {
    ++bios_queries_;
    return mode_;
  }
  std::uint64_t BiosQueries() const { return bios_queries_; }
  void SetVideoMode(VideoMode mode) { mode_ = mode; }

  // 0xB000 is the monochrome adapter's memory; any other value the colour one's.
  VideoSegment& Segment(std::uint16_t segment) { return segment == kMonoSegment ? mono_ : color_; }
  // The segment the current mode shows.
  VideoSegment& ActiveSegment() { return Segment(mode_.Monochrome() ? kMonoSegment : kColorSegment); }

  // Input port read. The CRT status registers follow the emulated clock, and
  // a poll that would spin moves it on to the bit's next change; other ports
  // read 0xFF. Nothing is shown here: that is the display step's.
  std::uint8_t ReadPort(std::uint16_t port);

  void DisableInterrupts() { interrupts_enabled_ = false; }
  void EnableInterrupts() { interrupts_enabled_ = true; }
  bool InterruptsEnabled() const { return interrupts_enabled_; }

  // What has happened; nothing while interrupts are off. A click comes out as
  // the key that the click map gives for its cell, or not at all.
  void PollEvents(std::vector<Event>& out);
  // The key a click on a cell stands for, as the mouse drivers of the PC typed
  // a key for a click on a hot spot of the screen: the program sets it.
  using ClickMap = std::function<std::optional<Key>(int row, int column)>;
  void MapClicks(ClickMap map) { click_map_ = std::move(map); }
  // Blocks until something may have happened. The screen is shown first
  // (ShowFrame), or the wait shows an old one.
  void WaitForEvent();
  // Counts the check point and tells the observer.
  void CheckPoint(int location);
  void Observe(CheckPointObserver* observer) { observer_ = observer; }

  // The hardware cursor, 1-based.
  void SetCursor(int row, int column, bool visible);
  int CursorRow() const { return cursor_row_; }
  int CursorColumn() const { return cursor_column_; }
  bool CursorVisible() const { return cursor_visible_; }

  // The display step (see Display): a frame that is due, one now, the last.
  void ShowDueFrame() { display_.ShowDueFrame(); }
  void ShowFrame() { display_.ShowFrame(); }
  void ShowLastFrame() { display_.ShowLastFrame(); }

  // Grows whenever a byte of video memory changes.
  std::uint64_t VideoChangeCount() const { return color_.Changes() + mono_.Changes(); }
  // Grows whenever a cell or the cursor changes.
  std::uint64_t ChangeCount() const override { return VideoChangeCount() + cursor_changes_; }

  Clock& GetClock() { return backend_.GetClock(); }

 private:
  Nanos FramePeriod() const override { return (mode_.Monochrome() ? kMonoCrt : kColorCrt).Frame(); }
  ScreenImage Image() const override;

  struct Free {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };
  // Both segments in one zeroed block, of a size that the C library maps
  // from the system untouched rather than clears: pages the program never
  // writes cost no memory.
  static std::unique_ptr<std::uint8_t, Free> AdapterMemory();

  Backend& backend_;
  std::unique_ptr<std::uint8_t, Free> memory_ = AdapterMemory();
  VideoSegment color_{memory_.get()};
  VideoSegment mono_{memory_.get() + kSegmentBytes};
  VideoMode mode_;
  mutable std::uint64_t bios_queries_ = 0;
  bool interrupts_enabled_ = true;
  std::uint64_t check_points_ = 0;
  CheckPointObserver* observer_ = nullptr;
  ClickMap click_map_;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  bool cursor_visible_ = false;
  std::uint64_t cursor_changes_ = 0;
  Display display_;
  Nanos last_poll_ = -1;
};

}  // namespace pc
