#include "host/win32/console_backend.h"

#include <cstring>
#include <stdexcept>

#include "host/notices/screen_notices.h"
#include "host/win32/attribute_drawing.h"
#include "host/win32/console_cells.h"
#include "host/win32/console_coordinates.h"
#include "host/win32/console_modes.h"
#include "host/win32/sequence_drawing.h"

namespace host::win32 {

using pc::kScreenColumns;
using pc::kScreenRows;

std::optional<std::string> ConsoleBackend::Unusable(ConsoleApi& console) {
  DWORD mode = 0;
  if (!console.GetMode(console.Input(), mode) || !console.GetMode(console.UserBuffer(), mode)) {
    return std::string(notices::kNotATerminal);
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (console.GetInfo(console.UserBuffer(), info)) {
    const WindowSize size = SizeOf(info.srWindow);
    if (size.columns < kScreenColumns || size.rows < kScreenRows) {
      return notices::ScreenTooSmall(size.columns, size.rows);
    }
  }
  return std::nullopt;
}

ConsoleBackend::ConsoleBackend(ConsoleApi& console, EndRequests& ends, ConsoleOptions options)
    : console_(console), ends_(ends), takeover_(console), cursor_(console, takeover_.Own()),
      input_(console, options.mouse) {
  const HANDLE own = takeover_.Own();
  ends_.Take();
  try {
    const cells::Glyphs glyphs = GlyphsOf(console_.OutputCodePage(), options.ascii);
    virtual_terminal_ = !options.terminal_palette && TakeVirtualTerminal(console_, own);
    if (virtual_terminal_) {
      drawing_ = std::make_unique<SequenceDrawing>(console_, own, cursor_, glyphs);
    } else {
      drawing_ = std::make_unique<AttributeDrawing>(console_, own, glyphs);
    }
    takeover_.FitToUserWindow();
    cursor_.Hide();
    takeover_.Show(InputModeOf(takeover_.UserInputMode(), options.mouse));
  } catch (...) {
    takeover_.Restore();
    ends_.Release();
    throw;
  }
  takeover_.HandBackOnCrash();
  CheckSize(false);
}

ConsoleBackend::~ConsoleBackend() {
  takeover_.Restore();
  ends_.Release();
}

void ConsoleBackend::ReadInput() {
  std::vector<pc::Event> events;
  if (input_.Read(events)) resized_ = true;
  hold_.Hold(events, notice_.Shown());
}

void ConsoleBackend::Poll(std::vector<pc::Event>& out) {
  if (ends_.Reason() != pc::EndReason::None && !end_told_) {
    out.push_back(pc::Event::EndBy(ends_.Reason()));
    end_told_ = true;
  }
  if (hold_.ReadDue(RealNow())) ReadInput();
  if (resized_) {
    resized_ = false;
    CheckSize(true);
    out.push_back(pc::Event::Resized());
  }
  hold_.Release(out, notice_.Shown());
}

void ConsoleBackend::Wait() {
  // Events that are not keys are taken first: they would wake the wait
  // again and again.
  ReadInput();
  hold_.Waited();
  if (resized_ || ends_.Reason() != pc::EndReason::None || hold_.Releases(notice_.Shown())) return;
  HANDLE handles[2] = {ends_.Wakeup(), console_.Input()};
  WaitForMultipleObjects(2, handles, FALSE, INFINITE);
}

void ConsoleBackend::CheckSize(bool resized) {
  const HANDLE own = takeover_.Own();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!console_.GetInfo(own, info)) return;
  const WindowSize size = SizeOf(info.srWindow);
  // The screen is drawn at the buffer's top left: the window is kept there.
  if (info.srWindow.Left != 0 || info.srWindow.Top != 0) console_.SetWindow(own, AtTopLeft(size));
  if (size.columns < kScreenColumns || size.rows < kScreenRows) {
    if (notice_.Show(console_, own, size)) {
      cursor_.Hide();
      drawing_->Overdrawn();
    }
    return;
  }
  if (notice_.Lift() || resized) {
    // A console may rewrap its buffer when the window changes size.
    drawing_->Resized(info);
    Redraw(true);
  }
}

void ConsoleBackend::Redraw(bool everything) {
  if (notice_.Shown()) return;  // the notice stands
  if (everything) drawing_->Forget();
  drawing_->Draw(shown_);
  cursor_.Show(shown_.cursor_row, shown_.cursor_column, shown_.cursor_visible);
}

void ConsoleBackend::Present(const pc::ScreenImage& image) {
  std::memcpy(shown_.cells.data(), image.cells, shown_.cells.size());
  if (image.monochrome != shown_.monochrome) drawing_->Forget();
  shown_.monochrome = image.monochrome;
  shown_.cursor_row = image.cursor_row;
  shown_.cursor_column = image.cursor_column;
  shown_.cursor_visible = image.cursor_visible;
  // A window made smaller sends no event on some consoles: looked at once a frame.
  CheckSize(false);
  Redraw(false);
}

}  // namespace host::win32
