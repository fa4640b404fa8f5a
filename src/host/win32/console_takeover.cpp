#include "host/win32/console_takeover.h"

#include <csignal>
#include <stdexcept>

#include "host/win32/console_coordinates.h"

namespace host::win32 {

namespace {

// The live takeover, for a crash to hand the console back.
ConsoleTakeover* g_live = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER g_previous_filter = nullptr;

LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception) {
  if (g_live != nullptr) g_live->Restore();
  return g_previous_filter != nullptr ? g_previous_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int signal) {
  if (g_live != nullptr) g_live->Restore();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

ConsoleTakeover::ConsoleTakeover(ConsoleApi& console)
    : console_(console), input_(console.Input()), user_(console.UserBuffer()) {
  if (!console_.GetMode(input_, user_input_mode_)) throw std::runtime_error("the console's input cannot be read");
  own_ = console_.CreateBuffer();
  if (own_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create a console screen buffer");
}

ConsoleTakeover::~ConsoleTakeover() {
  Restore();
  if (crash_handled_) {
    SetUnhandledExceptionFilter(g_previous_filter);
    std::signal(SIGABRT, SIG_DFL);
  }
}

void ConsoleTakeover::FitToUserWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!console_.GetInfo(user_, info)) return;
  const WindowSize size = SizeOf(info.srWindow);
  console_.SetSize(own_, COORD{Short(size.columns), Short(size.rows)});
  console_.SetWindow(own_, AtTopLeft(size));
}

void ConsoleTakeover::Show(DWORD input_mode) {
  if (!console_.Activate(own_)) throw std::runtime_error("cannot show a console screen buffer");
  g_live = this;
  if (!console_.SetMode(input_, input_mode)) throw std::runtime_error("cannot set the console's input mode");
}

void ConsoleTakeover::HandBackOnCrash() {
  g_previous_filter = SetUnhandledExceptionFilter(OnCrash);
  std::signal(SIGABRT, OnAbort);
  crash_handled_ = true;
}

void ConsoleTakeover::Restore() {
  if (restored_) return;
  restored_ = true;
  console_.SetMode(input_, user_input_mode_);
  console_.Activate(user_);
  console_.CloseBuffer(own_);
  if (g_live == this) g_live = nullptr;
}

}  // namespace host::win32
