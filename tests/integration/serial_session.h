// A USB serial connection to the in-process simulated unit through the
// public interface (the fixture points ODU_SERIAL_PORT at its pty), and the
// clock that stands in for the connection's pauses.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "common/library_services.h"
#include "integration/unit_session.h"
#include "platform/clock.h"
#include "rv4410.h"

namespace rv4410::testing {

// Records the library's pauses and takes a tenth of each pause before a
// line (5 ms for 50 ms) for real: the pause is what lets the unit finish
// writing a reply's tail (the login prompt behind a LOGOUT's echo) before
// the purge discards it. The second-long login pauses and the default
// fill's seconds are only recorded.
class LinePauseClock : public platform::Clock {
 public:
  LinePauseClock() : use_(this) {}
  LinePauseClock(const LinePauseClock&) = delete;
  LinePauseClock& operator=(const LinePauseClock&) = delete;

  int64_t MonotonicMs() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
  }
  void SleepMs(int ms) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      sleeps_.push_back(ms);
      now_ += ms;
    }
    if (ms < 1000)
      std::this_thread::sleep_for(std::chrono::milliseconds(ms / 10));
  }
  int64_t UnixSeconds() override {
    return platform::SystemClock().UnixSeconds();
  }
  long TimeZoneOffsetSeconds() override { return 0; }

  // How many pauses of this length the library asked for.
  int Count(int ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (int s : sleeps_) n += s == ms;
    return n;
  }

 private:
  std::mutex mutex_;
  std::vector<int> sleeps_;
  int64_t now_ = 0;
  ScopedLibraryClock use_;
};

// The same session over the unit's serial console.
class SerialSession : public UnitSession {
 public:
  explicit SerialSession(const char* password = kUnitPassword)
      : UnitSession(ODU_CONNECTION_USB, nullptr, password) {}
};

}  // namespace rv4410::testing
