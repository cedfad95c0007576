/*
 * Reads time from the steady clock and the C library, through one shared object built on first
 * use.
 */
#include <time.h>

#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace rv4410::platform {

namespace {

class PosixClock : public Clock {
 public:
  int64_t MonotonicMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch())
        .count();
  }
  void SleepMs(int ms) override {
    // Zero or negative pauses return at once.
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  int64_t UnixSeconds() override {
    return static_cast<int64_t>(::time(nullptr));
  }
  long TimeZoneOffsetSeconds() override {
    ::tzset();
    // tzset fills this global, so it runs first; the value is -3600 for a zone one hour east of
    // UTC.
    return ::timezone;
  }
};

}  // namespace

Clock& SystemClock() {
  static PosixClock clock;
  return clock;
}

}  // namespace rv4410::platform
