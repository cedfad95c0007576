// Time as the library sees it. The library's own pauses and its reading of
// the current time go through the clock of its services, which tests
// replace.
#pragma once

#include <cstdint>

namespace rv4410::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds on a monotonic clock: wall-clock changes do not move it.
  virtual int64_t MonotonicMs() = 0;
  virtual void SleepMs(int ms) = 0;
  // Seconds since 1970-01-01 00:00:00 UTC.
  virtual int64_t UnixSeconds() = 0;
  // Host standard time's difference to UTC in seconds, positive west of
  // Greenwich; daylight saving not applied.
  virtual long TimeZoneOffsetSeconds() = 0;
};

Clock& SystemClock();

}  // namespace rv4410::platform
