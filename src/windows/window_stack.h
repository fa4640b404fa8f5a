#pragma once
// The stack of pop-up text windows. Each open window keeps its geometry in
// one entry of the parallel `Win` arrays and the screen cells it covers in its
// own slice of `SaveBuffer`, so that closing it puts the screen back exactly.

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "platform/machine.h"

namespace windows {

// The sizes the program sets at start-up: the upper index of the window
// records, and of SaveBuffer.
inline constexpr std::int16_t kMaxWindows = 30;
inline constexpr float kSaveBufferSize = 8000;

// foreground + 16 x background, plus 112 when the foreground blinks (16-31).
std::int16_t ColorAttr(std::int16_t foreground, std::int16_t background);

// The blank that frames, insides and shadows are filled with.
inline constexpr std::int16_t kBlank = 32;

// What OpenWindow's and DrawFrame's small numbers mean.
namespace frame_style {
inline constexpr std::int16_t kSingle = 1;            // single lines
inline constexpr std::int16_t kDouble = 2;            // double lines
inline constexpr std::int16_t kDoubleSides = 3;       // double sides, single top and bottom
inline constexpr std::int16_t kDoubleTopBottom = 4;   // single sides, double top and bottom
inline constexpr std::int16_t kDoubleArrowCorner = 5; // double, character 17 at the top left
inline constexpr std::int16_t kNone = 0;              // any other: a blank rectangle
}  // namespace frame_style
namespace shadow_side {
inline constexpr std::int16_t kNone = 0;
inline constexpr std::int16_t kLeft = 1;
inline constexpr std::int16_t kRight = 2;
}  // namespace shadow_side
namespace growth {
inline constexpr std::int16_t kAtOnce = 0;
inline constexpr std::int16_t kFromCentre = 1;
}  // namespace growth

struct WindowStackData {
  std::int16_t MaxWindows = 0;
  float SaveBufferSize = 0;  // upper index of SaveBuffer
  float WindowCount = 0;
  std::vector<std::int16_t> SaveBuffer;
  // Indices 0 to MaxWindows; entry 0 is never used.
  std::vector<std::int16_t> WinTop, WinLeft, WinHeight, WinWidth, WinAttr, WinFrame, WinShadow;
  // One entry more (to MaxWindows + 1): opening window n writes entry n + 1,
  // so the thirtieth window has somewhere to put the next slice start.
  std::vector<float> WinBufPos;
};

// A rectangle as DrawFrame takes it.
struct Rect {
  int top, left, height, width;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The rectangles a window grows through out of its centre, the last one being
// the window itself.
std::vector<Rect> GrowthSteps(int top, int left, int height, int width);

// The rectangle a window saves: the window and, with a shadow, the row below
// it and two columns on the shadow's side.
Rect SavedRegion(int top, int left, int height, int width, int shadow);

class WindowStack {
 public:
  WindowStack(platform::Machine& machine, console::Console& console) : machine_(machine), console_(console) {}

  WindowStackData& Data() { return data_; }
  const WindowStackData& Data() const { return data_; }
  // Creates the tables, all zero, from MaxWindows and SaveBufferSize.
  void CreateTables();
  int Count() const;

  // Pushes a window. One that cannot be saved (the stack is full, its cells
  // would not fit in SaveBuffer, or it has no cells) is not opened at all.
  void OpenWindow(std::int16_t top, std::int16_t left, std::int16_t height, std::int16_t width,
                  std::int16_t attribute, std::int16_t frame, std::int16_t shadow, std::int16_t explode);
  void TitleWindow(std::int16_t position, std::string_view title);
  void DrawFrame(std::int16_t top, std::int16_t left, std::int16_t height, std::int16_t width,
                 std::int16_t attribute, std::int16_t style);
  void CloseWindow();
  void PrintInWindow(std::int16_t line, std::string_view text);
  void PrintInWindowAt(std::int16_t row_offset, std::int16_t column_offset, std::string_view text);
  void ClearWindow();

 private:
  // Drawing kept to the screen's cells: parts off the screen are left out.
  void Text(int row, int column, std::string_view text, std::int16_t attribute);
  void CentredText(int row, int left, int right, std::string_view text, std::int16_t attribute);
  void Fill(int row, int column, int height, int width, std::int16_t character, std::int16_t attribute);
  void SaveRegion(const Rect& region, std::size_t position);
  void RestoreRegion(const Rect& region, std::size_t position);
  static std::size_t Index(float value);

  platform::Machine& machine_;
  console::Console& console_;
  WindowStackData data_;
};

}  // namespace windows
