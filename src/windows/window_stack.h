#pragma once
// The stack of pop-up text windows. Each open window keeps its geometry in
// one entry of the parallel `Win` arrays and the screen cells it covers in its
// own slice of `SaveBuffer`, so that closing it puts the screen back exactly.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "pc/machine.h"
#include "windows/window_shapes.h"

namespace windows {

// The sizes the program sets at start-up: the upper index of the window
// records, and of SaveBuffer.
inline constexpr std::int16_t kMaxWindows = 30;
inline constexpr float kSaveBufferSize = 8000;

// foreground + 16 x background, plus 112 when the foreground blinks (16-31).
std::int16_t ColorAttr(std::int16_t foreground, std::int16_t background);

// The blank that frames, insides and shadows are filled with.
inline constexpr std::int16_t kBlank = 32;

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

// The rectangles a window grows through out of its centre, the last one being
// the window itself.
std::vector<Rect> GrowthSteps(const Rect& window);

// The rectangle a window saves: the window and, with a shadow, the row below
// it and two columns on the shadow's side.
Rect SavedRegion(const Rect& window, ShadowSide shadow);

// What the stack keeps of an open window. Windows are numbered from 1:
// number 0 is no window.
struct WindowRecord {
  std::size_t number = 0;
  Rect rect{};
  std::int16_t attribute = 0;
  ShadowSide shadow = ShadowSide::kNone;
};

class WindowStack {
 public:
  WindowStack(pc::Machine& machine, console::Console& console) : machine_(machine), console_(console) {}

  WindowStackData& Data() { return data_; }
  const WindowStackData& Data() const { return data_; }
  // The sizes the program gives the stack at start-up.
  void SetStartUpSizes();
  // Creates the tables, all zero, from MaxWindows and SaveBufferSize.
  void CreateTables();
  // Both, for a stack used outside the program's start-up.
  void SetUp() {
    SetStartUpSizes();
    CreateTables();
  }
  int Count() const;

  // Pushes a window. One that cannot be saved (the stack is full, its cells
  // would not fit in SaveBuffer, or it has no cells) is not opened at all.
  void OpenWindow(std::int16_t top, std::int16_t left, std::int16_t height, std::int16_t width,
                  std::int16_t attribute, std::int16_t frame, std::int16_t shadow, std::int16_t explode);
  // The same with its numbers named: what the program calls.
  void OpenWindow(const WindowShape& window) {
    OpenWindow(window.top, window.left, window.height, window.width, window.attribute, Number(window.frame),
               Number(window.shadow), Number(window.growth));
  }
  void TitleWindow(std::int16_t position, std::string_view title);
  void TitleWindow(TitlePosition position, std::string_view title) { TitleWindow(Number(position), title); }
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
  // The top window; number 0 when no window is open.
  WindowRecord TopWindow() const;
  void SaveRegion(const Rect& region, std::size_t position);
  void RestoreRegion(const Rect& region, std::size_t position);
  static std::size_t Index(float value);

  pc::Machine& machine_;
  console::Console& console_;
  WindowStackData data_;
};

}  // namespace windows
