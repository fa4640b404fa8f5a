// The display step on its own: when a frame is due, what a busy screen is
// spared, and that the pace against real time is kept all the same.

#include "pc/display.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/fake_clock.h"

namespace pc {
namespace {

constexpr Nanos kFrame = 1000;

class Page : public ScannedPage {
 public:
  std::uint64_t changes = 0;
  std::uint8_t cells[kScreenBytes] = {};
  std::uint64_t ChangeCount() const override { return changes; }
  Nanos FramePeriod() const override { return kFrame; }
  ScreenImage Image() const override {
    ScreenImage image;
    image.cells = cells;
    image.cursor_row = 3;
    return image;
  }
};

class Screen : public Backend {
 public:
  testing_support::FakeClock clock;
  bool busy = false;
  int clock_looks = 0;
  std::vector<std::uint8_t> shown;  // the first cell of every frame shown
  Clock& GetClock() override {
    ++clock_looks;
    return clock;
  }
  void Poll(std::vector<Event>&) override {}
  void Wait() override {}
  void Present(const ScreenImage& image) override {
    EXPECT_EQ(image.cursor_row, 3);
    shown.push_back(image.cells[0]);
  }
  bool ReadyForFrame() override { return !busy; }
};

TEST(Display, AFrameIsShownOncePerFrameOfTheAdapterAndOnlyWhenSomethingChanged) {
  enum Call { Due, Now, Last };
  struct Step {
    const char* what;
    Nanos advance;
    bool change;
    bool busy;
    Call call;
    std::size_t shown;  // frames shown after the step
    int catch_ups;      // waits for real time after the step
  };
  const Step steps[] = {
      {"a change right at the start waits for a whole frame", 999, true, false, Due, 0, 0},
      {"a frame later it is shown, once real time caught up", 1, false, false, Due, 1, 1},
      {"nothing new is never shown", 5000, false, false, Due, 1, 1},
      {"nor asked for at once", 0, false, false, Now, 1, 1},
      {"a change within the frame after a show waits", 10, true, false, Due, 1, 1},
      {"and is shown at once before a wait", 0, false, false, Now, 2, 2},
      {"a busy screen gets nothing, but the pace is kept", 1000, true, true, Due, 2, 3},
      {"and the pace holds at the next frame too", 1000, true, true, Due, 2, 4},
      {"the held changes come in one frame once it is free", 0, false, false, Now, 3, 5},
      {"the last frame goes even to a busy screen", 0, true, true, Last, 4, 6},
  };
  Page page;
  Screen screen;
  Display display(screen, page);
  for (const Step& step : steps) {
    screen.clock.Advance(step.advance);
    if (step.change) page.cells[0] = static_cast<std::uint8_t>(++page.changes);
    screen.busy = step.busy;
    switch (step.call) {
      case Due: display.ShowDueFrame(); break;
      case Now: display.ShowFrame(); break;
      case Last: display.ShowLastFrame(); break;
    }
    EXPECT_EQ(screen.shown.size(), step.shown) << step.what;
    EXPECT_EQ(screen.clock.CatchUps(), step.catch_ups) << step.what;
  }
  // Each frame shows the page as it was when shown.
  EXPECT_EQ(screen.shown, (std::vector<std::uint8_t>{1, 2, 4, 5}));
}

TEST(Display, ADueFrameWithNothingNewDoesNotLookAtTheClock) {
  // A long file read has a check point every record.
  Page page;
  Screen screen;
  Display display(screen, page);
  display.ShowFrame();
  ASSERT_EQ(screen.shown.size(), 1u);
  screen.clock.Advance(5000);
  const int looks = screen.clock_looks;
  for (int i = 0; i < 100; ++i) display.ShowDueFrame();
  EXPECT_EQ(screen.clock_looks, looks);
}

TEST(Display, AShowWithNothingNewStartsTheNextFrameAfresh) {
  // A wait with nothing new shown still marks the moment: the next change is
  // shown a frame after it, not at once.
  Page page;
  Screen screen;
  Display display(screen, page);
  page.changes = 1;
  display.ShowFrame();
  ASSERT_EQ(screen.shown.size(), 1u);
  screen.clock.Advance(5000);
  display.ShowFrame();  // nothing new
  screen.clock.Advance(500);
  page.changes = 2;
  display.ShowDueFrame();
  EXPECT_EQ(screen.shown.size(), 1u);
  screen.clock.Advance(500);
  display.ShowDueFrame();
  EXPECT_EQ(screen.shown.size(), 2u);
}

}  // namespace
}  // namespace pc
