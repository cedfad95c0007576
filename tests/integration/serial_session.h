// A USB serial connection to the in-process simulated unit through the
// public interface (the fixture points ODU_SERIAL_PORT at its pty), and the
// clock that stands in for the connection's pauses.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/fake_services.h"
#include "common/library_services.h"
#include "integration/unit_session.h"
#include "rv4410.h"

namespace rv4410::testing {

// The library's clock while alive: it records the library's pauses and
// takes a tenth of each pause before a line (5 ms for 50 ms) for real: the
// pause is what lets the unit finish writing a reply's tail (the login
// prompt behind a LOGOUT's echo) before the purge discards it. The
// second-long login pauses and the default fill's seconds are only
// recorded.
class LinePauseClock : public FakeClock {
 public:
  LinePauseClock() : FakeClock(platform::SystemClock().UnixSeconds()) {
    onSleep = [](int ms) {
      if (ms < 1000)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms / 10));
    };
  }
  // How many pauses of this length the library asked for.
  int Count(int ms) { return SleepCount(ms); }

 private:
  ScopedLibraryClock use_{this};
};

// The same session over the unit's serial console.
class SerialSession : public UnitSession {
 public:
  explicit SerialSession(const char* password = kUnitPassword)
      : UnitSession(ODU_CONNECTION_USB, nullptr, password) {}
};

}  // namespace rv4410::testing
