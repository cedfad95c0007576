// A clock whose sleeps take no time and go into a list of events ("sleep
// N"), beside whatever else the test records there, so the order of waits
// and messages can be compared as one sequence.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/library_services.h"
#include "platform/clock.h"

namespace rv4410::testing {

class EventClock : public platform::Clock {
 public:
  EventClock(std::vector<std::string>* events, int64_t startUnixSeconds)
      : events_(events), start_(startUnixSeconds), use_(this) {}
  EventClock(const EventClock&) = delete;
  EventClock& operator=(const EventClock&) = delete;

  int64_t MonotonicMs() override { return now_; }
  void SleepMs(int ms) override {
    events_->push_back("sleep " + std::to_string(ms));
    now_ += ms;
  }
  int64_t UnixSeconds() override { return start_ + now_ / 1000; }
  long TimeZoneOffsetSeconds() override { return 0; }

 private:
  std::vector<std::string>* events_;
  int64_t start_;
  int64_t now_ = 0;
  ScopedLibraryClock use_;
};

}  // namespace rv4410::testing
