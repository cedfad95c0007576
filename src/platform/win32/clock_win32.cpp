/*
 * Serves the Clock interface from the Windows tick count and the C runtime's time calls, through
 * one shared object without state.
 */
#include <windows.h>

#include <ctime>

#include "platform/clock.h"

namespace rv4410::platform {

namespace {

class Win32Clock : public Clock {
 public:
  int64_t MonotonicMs() override {
    return static_cast<int64_t>(GetTickCount64());
  }
  void SleepMs(int ms) override {
    if (ms > 0) Sleep(static_cast<DWORD>(ms));
  }
  int64_t UnixSeconds() override {
    return static_cast<int64_t>(_time64(nullptr));
  }
  long TimeZoneOffsetSeconds() override {
    // _tzset sets _timezone, the seconds west of UTC without daylight saving: UTC+1 gives -3600.
    _tzset();
    return _timezone;
  }
};

}  // namespace

Clock& SystemClock() {
  static Win32Clock clock;
  return clock;
}

}  // namespace rv4410::platform
