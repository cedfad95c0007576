// A unit that answers every line with its login prompt cannot hold odu_Open:
// the whole open ends with 1058 within ten byte bounds on the library's
// clock, over Telnet and over the serial line.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "common/library_services.h"
#include "common/loopback_peer.h"
#include "common/pty_unit.h"
#include "common/test_services.h"
#include "platform/clock.h"
#include "rv4410.h"

namespace rv4410::testing {
namespace {

constexpr int kTimeoutMs = 3000;
constexpr char kLoginPrompt[] = "molva login: ";

// Time passes only by the library's own pauses, none of them taken.
class PauseClock : public platform::Clock {
 public:
  int64_t MonotonicMs() override { return now_; }
  void SleepMs(int ms) override { now_ += ms; }
  int64_t UnixSeconds() override { return 0; }
  long TimeZoneOffsetSeconds() override { return 0; }

 private:
  std::atomic<int64_t> now_{0};
};

TEST(LoginBound, AUnitRepeatingItsLoginPromptIsLeftWithin10Timeouts) {
  ScopedEnv timeout("ODU_TIMEOUT_MS", std::to_string(kTimeoutMs));
  PauseClock clock;
  ScopedLibraryClock useClock(&clock);

  // Telnet: its login prompt again where the password's should be.
  {
    using P = LoopbackPeer;
    LoopbackPeer peer(
        {P::Send(std::string("RV4410 console\r\n") + kLoginPrompt),
         P::Await("odu\n"), P::Send(std::string("odu\r\n") + kLoginPrompt),
         P::Await("LOGOUT\n"), P::Send("LOGOUT\r\n")});
    const std::string target = "127.0.0.1:" + std::to_string(peer.port());
    const int64_t start = clock.MonotonicMs();
    int32_t handle = 0;
    EXPECT_EQ(odu_Open(&handle, ODU_CONNECTION_NETWORK, target.c_str(), "pw"),
              ODU_ERROR_SERVICE_DISABLED);
    EXPECT_LE(clock.MonotonicMs() - start, 10 * kTimeoutMs);
  }
  // Serial: each line's echo and a login prompt, for as long as it is
  // answered, each answer after the dialogue's pause.
  {
    PtyUnit unit({}, kLoginPrompt);
    ScopedEnv port("ODU_SERIAL_PORT", unit.path());
    const int64_t start = clock.MonotonicMs();
    int32_t handle = 0;
    EXPECT_EQ(odu_Open(&handle, ODU_CONNECTION_USB, nullptr, "pw"),
              ODU_ERROR_SERVICE_DISABLED);
    EXPECT_LE(clock.MonotonicMs() - start, 10 * kTimeoutMs);
    // It was answered, as a unit that needed a few tries would be.
    EXPECT_GE(unit.Lines().size(), 3u);
  }
}

}  // namespace
}  // namespace rv4410::testing
