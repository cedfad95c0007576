// The low-speed limit: a unit that sends fewer bytes than the limit over
// the limit's time (a drip of one byte just inside each byte's bound, or a
// unit that only echoes) ends the call with 1460. Links count what each
// receive brings. The window runs across a call's lines, since each line's
// own waits are shorter than the window: a login that answers an echo-only
// unit line after line would otherwise never be cut. A long operation, when
// the unit is silent for minutes by design, is not watched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/result.h"
#include "link/link.h"
#include "platform/services.h"

namespace rv4410 {

struct LowSpeedLimit {
  int bytesPerSecond = 0;  // 0: no limit
  int timeMs = 0;
};

class LowSpeedWatch {
 public:
  // The services must outlive the watch; their clock is looked up at each
  // use.
  LowSpeedWatch(const platform::Services& services, LowSpeedLimit limit)
      : services_(services), limit_(limit) {}

  // A call (or the link itself) starts: the time between calls is no sign
  // of a slow unit.
  void Restart() {
    slow_ = false;
    if (on()) StartWindow();
  }
  void Suspend(bool suspended) {
    suspended_ = suspended;
    Restart();
  }
  // After a receive of `bytes`: 1460 when the window has run its time with
  // fewer bytes than the limit allows, and for every receive after that
  // until the window restarts: a reply loop that takes one time-out in its
  // stride must not win the unit a second window.
  Result Received(size_t bytes) {
    if (!on()) return 0;
    if (slow_) return err::kTimeout;
    bytes_ += bytes;
    const int64_t elapsed = services_.clock->MonotonicMs() - windowStart_;
    if (elapsed < limit_.timeMs) return 0;
    slow_ = static_cast<int64_t>(bytes_) * 1000 <
            static_cast<int64_t>(limit_.bytesPerSecond) * elapsed;
    StartWindow();
    return slow_ ? err::kTimeout : Result{0};
  }

 private:
  bool on() const {
    return limit_.bytesPerSecond > 0 && limit_.timeMs > 0 && !suspended_;
  }
  void StartWindow() {
    windowStart_ = services_.clock->MonotonicMs();
    bytes_ = 0;
  }

  const platform::Services& services_;
  const LowSpeedLimit limit_;
  bool suspended_ = false;
  bool slow_ = false;
  int64_t windowStart_ = 0;
  size_t bytes_ = 0;
};

// A link whose receives the watch counts: each call starts its window over,
// a long operation pauses it.
class WatchedLink : public Link {
 public:
  void CallStarts() override { lowSpeed_.Restart(); }
  void LongOperation(bool running) override { lowSpeed_.Suspend(running); }

 protected:
  WatchedLink(const platform::Services& services, LowSpeedLimit limit)
      : lowSpeed_(services, limit) {}

  LowSpeedWatch lowSpeed_;
};

}  // namespace rv4410
