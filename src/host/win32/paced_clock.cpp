#include "host/win32/paced_clock.h"

#include <stdexcept>

namespace host::win32 {

namespace {

constexpr pc::Nanos kSecond = 1'000'000'000;

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

}  // namespace

pc::Nanos RealNow() {
  static const LONGLONG frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  return count.QuadPart / frequency * kSecond + count.QuadPart % frequency * kSecond / frequency;
}

PacedClock::PacedClock() {
  // A high-resolution timer keeps a frame of 16.7 ms; a plain one wakes on the
  // system's tick, which is as long as a frame.
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (timer_ == nullptr) timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  if (timer_ == nullptr) throw std::runtime_error("cannot create a timer");
}

PacedClock::~PacedClock() { CloseHandle(timer_); }

void PacedClock::CatchUp() {
  for (pc::Nanos left = now_ - RealNow(); left > 0; left = now_ - RealNow()) {
    LARGE_INTEGER due{};
    due.QuadPart = -((left + 99) / 100);  // relative, in units of 100 ns
    if (SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE) == 0) return;
    WaitForSingleObject(timer_, INFINITE);
  }
}

}  // namespace host::win32
