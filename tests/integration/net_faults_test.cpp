// The library against a misbehaving unit: every fault ends in a clear
// result code within the wait bounds, and the connection still closes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/loopback_peer.h"
#include "common/sim_fixture.h"
#include "common/test_constants.h"
#include "integration/unit_session.h"
#include "rv4410.h"

namespace rv4410::testing {
namespace {

using odusim::Faults;
using odusim::Options;
using odusim::Simulator;
using odusim::testing::SimTest;

// Marks a case without a follow-up query. Zero cannot serve, because statusAfter = 0 means that
// the query must succeed.
constexpr uint32_t kNoCheck = 0xFFFFFFFF;
constexpr const char* kShort = test_constants::kShortTimeoutMs;

// One fault and the codes expected while it is active. A case whose openResult is 0 must name an
// exchange, since the test calls it without a null check; the others may leave it null because the
// test returns first.
struct FaultCase {
  const char* name;
  void (*fault)(Faults&);
  // Null leaves the variable unset, so the library's own bound applies; ByteAtATime uses this.
  const char* timeoutMs;
  const char* longTimeoutMs;
  uint32_t openResult;
  // What the open connection is asked to do, and the code it ends with.
  uint32_t (*exchange)(int32_t handle, Simulator& unit) = nullptr;
  uint32_t exchangeResult = 0;
  // A status query afterwards on the same connection, when it matters.
  uint32_t statusAfter = kNoCheck;
};

// GoogleTest finds this by overload and prints the case's name in place of the struct's raw bytes.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

uint32_t Status(int32_t h, Simulator&) {
  OduStatus status{};
  return odu_GetStatus(h, &status);
}

// The status, with the fields that name the unit checked.
uint32_t UnitStatus(int32_t h, Simulator& unit) {
  OduStatus status{};
  const uint32_t r = odu_GetStatus(h, &status);
  if (r != 0) return r;
  EXPECT_EQ(std::string(status.model), "RV44-10");
  unit.WithState([&](odusim::UnitState& s) {
    EXPECT_EQ(std::string(status.serial), s.serial);
    // Compares the whole array, not just the text up to a NUL: the address must fill it except for
    // one final NUL.
    EXPECT_EQ(std::string(status.macAddress, sizeof status.macAddress),
              s.macAddress + '\0');
    return 0;
  });
  return r;
}

// Downloads a stretch across the ring's wrap and checks it against the ring.
uint32_t LogAcrossTheWrap(int32_t h, Simulator& unit) {
  // Records land at their slot number, not from index 0, so the buffer holds a full ring even for
  // 20 records. With 15000 slots, the request covers 14990 to 14999 and then 0 to 9.
  std::vector<OduPhdRecord> records(LogRingSize);
  const uint32_t r = odu_GetPHD(h, records.data(), 14990, 20);
  if (r != 0) return r;
  unit.WithState([&](odusim::UnitState& s) {
    for (uint32_t i = 0; i < 20; ++i) {
      const uint32_t slot = (14990 + i) % LogRingSize;
      EXPECT_EQ(records[slot].time, s.ring[slot].time) << slot;
      // The 12 bytes are the six 16-bit codes that follow the time.
      EXPECT_EQ(std::memcmp(records[slot].code, s.ring[slot].code, 12), 0)
          << slot;
    }
    return 0;
  });
  return r;
}

// The unit's clock stands still, so that a measurement's time is known.
using test_constants::kUnitNow;

// One of each kind of reply, each checked for its content: memory words
// read and written, a measurement, status pairs, a data-less command, log
// lines and memory blocks.
uint32_t EveryKindOfReply(int32_t h, Simulator& unit) {
  // Each step returns the first nonzero code at once, so a failure reaches the caller's comparison
  // with exchangeResult and the later steps do not run.
  uint32_t r = odu_SetNtpServer(h, "");
  if (r != 0) return r;
  unit.WithState([](odusim::UnitState& s) {
    EXPECT_EQ(s.words[21], 0u);
    EXPECT_EQ(s.words[22], 12u) << "words 21 and 22 keep their sum";
    return 0;
  });
  OduPhdRecord measured{};
  if ((r = odu_MeasurePHD(h, &measured)) != 0) return r;
  // The expected measurement is rebuilt from the unit's seed, a sequence number of 2^48 and the
  // fixed clock. It matches only while all three agree with what the simulator uses.
  const odusim::LogRecord expected =
      odusim::MakeMeasurement(unit.options().seed, 1ull << 48, kUnitNow);
  EXPECT_EQ(measured.time, kUnitNow);
  EXPECT_EQ(std::memcmp(measured.code, expected.code, 12), 0);
  OduStatus status{};
  if ((r = odu_GetStatus(h, &status)) != 0) return r;
  EXPECT_EQ(std::string(status.model), "RV44-10");
  EXPECT_EQ(status.period, 60);
  if ((r = odu_SetPeriod(h, 120)) != 0) return r;
  if ((r = LogAcrossTheWrap(h, unit)) != 0) return r;
  // The buffer starts with text so that the zeros expected below prove the call wrote to it. All
  // eight bytes are compared, not just the first NUL.
  char text[8] = "unread";
  if ((r = odu_GetUserText(h, text, sizeof text)) != 0) return r;
  EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, '\0'));
  // A last status query shows that the replies before it left the connection in step.
  return Status(h, unit);
}

uint32_t SaveToFlash(int32_t h, Simulator&) { return odu_SaveToFlash(h); }

// GarbageThenAGoodReply and LogOutOfOrderSixteenTimes end with a 0 for statusAfter: the exchange
// fails, yet the next command on the same connection must work.
const FaultCase kCases[] = {
    {"SilentDuringLogin",
     [](Faults& f) {
       // Silence is set by a count of bytes, so this value must fall within the login; the next
       // case needs one that lets the login finish and stops inside the status reply. A change to
       // the login's text can move both.
       f.silenceAfterBytes = test_constants::kSilentDuringLoginBytes;
     },
     kShort, nullptr, ODU_ERROR_TIMEOUT},
    {"SilentMidReply",
     [](Faults& f) {
       f.silenceAfterBytes = test_constants::kSilentMidReplyBytes;
     },
     kShort, nullptr, 0, Status, ODU_ERROR_TIMEOUT},
    {"SlowerLinesThanTheBound",
     [](Faults& f) {
       f.slowLineDelayMs = test_constants::kSlowerThanShortBoundMs;
     },
     kShort, nullptr, ODU_ERROR_TIMEOUT},
    {"CutMidStatus", [](Faults& f) { f.cutMidReply = true; }, kShort, nullptr,
     0, Status, ODU_ERROR_GRACEFUL_DISCONNECT},
    {"CutMidLog", [](Faults& f) { f.cutMidReply = true; }, kShort, nullptr, 0,
     LogAcrossTheWrap, ODU_ERROR_GRACEFUL_DISCONNECT},
    {"GarbageThenAGoodReply", [](Faults& f) { f.garbage = 1; }, kShort, nullptr,
     0, Status, ODU_ERROR_TIMEOUT, 0},
    {"ALineThatNeverEnds", [](Faults& f) { f.endlessLine = true; }, kShort,
     nullptr, 0, Status, ODU_ERROR_INVALID_DATA},
    {"LogOutOfOrderOnce", [](Faults& f) { f.outOfOrderLog = 1; }, kShort,
     nullptr, 0, LogAcrossTheWrap, 0},
    {"LogOutOfOrderFifteenTimes",
     [](Faults& f) {
       // The highest count the download must survive. The next case goes past it and expects
       // ODU_ERROR_INVALID_BLOCK.
       f.outOfOrderLog = test_constants::kOutOfOrderLogTolerated;
     },
     kShort, nullptr, 0, LogAcrossTheWrap, 0},
    {"LogOutOfOrderSixteenTimes",
     [](Faults& f) { f.outOfOrderLog = test_constants::kOutOfOrderLogFatal; },
     kShort, nullptr, 0, LogAcrossTheWrap, ODU_ERROR_INVALID_BLOCK, 0},
    {"NoEcho", [](Faults& f) { f.noEcho = true; }, kShort, nullptr,
     ODU_ERROR_SERVICE_DISABLED},
    {"TelnetStormBeforeTheBanner",
     [](Faults& f) { f.telnetStormBeforeBanner = 500; }, kShort, nullptr, 0,
     EveryKindOfReply, 0},
    {"TelnetStormMidReply", [](Faults& f) { f.telnetStormMidReply = 10; },
     kShort, nullptr, 0, EveryKindOfReply, 0},
    {"ByteAtATime", [](Faults& f) { f.byteAtATime = true; }, nullptr, nullptr,
     0, UnitStatus, 0},
    {"SlowLongOperationWithinItsBound",
     [](Faults& f) {
       // Both slow cases use the same delay and differ only in the long bound, 5000 ms against 300
       // ms. The delay has to stay between the two, and above kShort, to show that the save waits
       // by the long bound and not the ordinary one.
       f.slowLongOpSeconds = test_constants::kSlowLongOpSeconds;
     },
     kShort, "5000", 0, SaveToFlash, 0},
    {"SlowLongOperationBeyondItsBound",
     [](Faults& f) {
       f.slowLongOpSeconds = test_constants::kSlowLongOpSeconds;
     },
     kShort, "300", 0, SaveToFlash, ODU_ERROR_TIMEOUT},
};

class NetFaults : public SimTest,
                  public ::testing::WithParamInterface<FaultCase> {
 protected:
  // The fault goes into the options here, before the test body opens its connection, so it can
  // already strike during the login.
  void Configure(Options& options) override {
    options.password = kUnitPassword;
    // Needed by EveryKindOfReply, which expects a measurement stamped with exactly this time.
    options.clock = [] { return kUnitNow; };
    GetParam().fault(options.faults);
  }
};

TEST_P(NetFaults, EndsWithAClearCodeAndStillCloses) {
  const FaultCase& c = GetParam();
  SimFakes fakes;
  // Set before odu_Open, because some cases must already time out during the login.
  if (c.timeoutMs) fakes.environment.Set("ODU_TIMEOUT_MS", c.timeoutMs);
  if (c.longTimeoutMs)
    fakes.environment.Set("ODU_LONG_TIMEOUT_MS", c.longTimeoutMs);

  int32_t handle = 0;
  ASSERT_EQ(
      odu_Open(&handle, ODU_CONNECTION_NETWORK, kUnitAddress, kUnitPassword),
      c.openResult);
  if (c.openResult != 0) {
    OduStatus status{};
    EXPECT_EQ(odu_GetStatus(handle, &status), ODU_ERROR_INVALID_HANDLE)
        << "a failed open leaves no connection";
    return;
  }
  EXPECT_EQ(c.exchange(handle, sim()), c.exchangeResult);
  // Runs before the close, on the connection that has just seen the fault, to tell a failed
  // command from a lost connection.
  if (c.statusAfter != kNoCheck) {
    EXPECT_EQ(Status(handle, sim()), c.statusAfter) << "the next command";
  }
  // Closing must succeed even when the unit has gone silent or cut the line, and the query after
  // it shows that the handle is no longer valid.
  EXPECT_EQ(odu_Close(handle), 0u);
  OduStatus status{};
  EXPECT_EQ(odu_GetStatus(handle, &status), ODU_ERROR_INVALID_HANDLE);
}

INSTANTIATE_TEST_SUITE_P(Unit, NetFaults, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           // GoogleTest builds the test's name from this, so case names must be
                           // unique and hold only letters and digits, without spaces.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace rv4410::testing
