// A unit that never stops talking: every operation still ends, with 13 once
// the reply outgrows what its request can produce, and 1460 when the unit
// stops taking the answers to its own negotiation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "common/fake_services.h"
#include "common/library_services.h"
#include "common/scripted_connection.h"
#include "common/test_services.h"
#include "connection/odu_net.h"
#include "connection/odu_usb.h"
#include "rv4410.h"

namespace rv4410 {
namespace {

using testing::ConnectionParts;
using testing::ScriptedConnection;

// How many copies of `unit` make a reply longer than any allowance here.
std::string Endless(const std::string& unit) {
  std::string s;
  while (s.size() < 3 * kMaxReplyBytes) s += unit;
  return s;
}

struct Operation {
  const char* name;
  std::function<Result(COdu&)> run;
  size_t allowance;  // the reply bytes the operation may read
};

const Operation kOperations[] = {
    {"GetStatus",
     [](COdu& c) {
       OduStatus s{};
       return c.GetStatus(&s);
     },
     kMaxReplyBytes},
    {"ReadWord",
     [](COdu& c) {
       uint32_t v = 0;
       return c.ReadWord(15, &v);
     },
     kMaxReplyBytes},
    {"SetPeriod", [](COdu& c) { return c.SetPeriod(60); }, kMaxReplyBytes},
    {"MeasurePHD",
     [](COdu& c) {
       OduPhdRecord r{};
       return c.MeasurePHD(&r);
     },
     kMaxReplyBytes},
    {"GetPHD of 5",
     [](COdu& c) {
       std::vector<OduPhdRecord> records(LogRingSize);
       return c.GetPHD(records.data(), 0, 5);
     },
     kMaxReplyBytes + 5 * kMaxLogLineBytes},
};

// Replies without a prompt; none is a line too long on its own.
TEST(CallLimits, AReplyWithoutEndStopsAtItsAllowance) {
  const struct {
    const char* what;
    std::string reply;
  } kUnits[] = {
      {"NUL bytes", Endless(std::string(1, '\0'))},
      {"lines", Endless("Word 15: 00000005\r\n")},
      {"negotiation-only lines", Endless("\xff\xfb\x01\xff\xfb\x03\r\n")},
      {"empty lines", Endless("\r\n")},
  };
  for (const auto& unit : kUnits) {
    for (const Operation& op : kOperations) {
      ScriptedConnection connection({unit.reply, unit.reply, unit.reply});
      EXPECT_EQ(op.run(connection), err::kInvalidData)
          << op.name << " / " << unit.what;
      const size_t read = connection.input.size() - connection.Unread().size();
      // A retried request has an allowance of its own.
      EXPECT_LE(read, 3 * op.allowance) << op.name << " / " << unit.what;
    }
  }
}

// The banner before the login is held to the same allowance.
TEST(CallLimits, ABannerWithoutEndStopsTheLogin) {
  ScriptedConnection connection;
  connection.input = Endless(std::string(1, '\0'));
  EXPECT_EQ(connection.Login("pw"), err::kInvalidData);
  EXPECT_LE(connection.input.size() - connection.Unread().size(),
            kMaxReplyBytes);
}

// A unit that sends `pattern` for ever and always has some of it ready.
testing::FakePeer EndlessTalker(const std::string& pattern) {
  testing::FakePeer peer;
  peer.idle = [pattern](testing::FakePeer&, int) {
    std::string ready;
    while (ready.size() < 4096) ready += pattern;
    return ready;
  };
  return peer;
}

constexpr char kTerminalTypeSend[] = "\xff\xfa\x18\x01\xff\xf0";
constexpr int kOpenRoom = 1 << 30;

// Over a Telnet link: the drain ahead of each line, the answers to a unit
// that asks for the terminal type without end, and the login banner.
TEST(CallLimits, AnEndlessTelnetUnitEndsEveryCall) {
  const struct {
    const char* what;
    std::string pattern;
    int room;       // sends the unit takes before it stops reading
    Result open;    // odu_Open's answer over this unit
    Result status;  // GetStatus on a connection made without the login
  } kUnits[] = {
      {"streams lines", "noise\r\n", kOpenRoom, err::kServiceDisabled,
       err::kInvalidData},
      {"streams NUL bytes", std::string(1, '\0'), kOpenRoom, err::kInvalidData,
       err::kInvalidData},
      {"asks for the terminal type", kTerminalTypeSend, kOpenRoom,
       err::kInvalidData, err::kInvalidData},
      {"asks and stops reading", kTerminalTypeSend, 0, err::kTimeout,
       err::kInvalidData},
  };
  for (const auto& unit : kUnits) {
    for (int step = 0; step < 3; ++step) {
      testing::LibraryFakes fakes;
      fakes.tcp.Plays(EndlessTalker(unit.pattern));
      fakes.calls.FailFrom(testing::Call::kTcpSend, unit.room + 1,
                           err::kTimeout);
      ConnectionParts parts;
      COduNet connection(parts.settings(), parts.services, parts.traces);
      Result r;
      const char* op;
      if (step == 0) {
        op = "Open";
        r = connection.Open("127.0.0.1", "pw");
        EXPECT_EQ(r, unit.open) << op << " / " << unit.what;
      } else {
        ASSERT_EQ(connection.link().Connect("127.0.0.1", 23, 1000), 0u);
        if (step == 1) {
          op = "GetStatus";
          OduStatus s{};
          EXPECT_EQ(connection.GetStatus(&s), unit.status)
              << op << " / " << unit.what;
        } else {
          op = "Close";
          EXPECT_EQ(connection.Close(), 0u) << op << " / " << unit.what;
        }
      }
      // Open reads a banner, then drains once per line it sends.
      EXPECT_LE(fakes.tcp.peer().handedOut, 4 * kMaxReplyBytes)
          << op << " / " << unit.what;
      EXPECT_LE(fakes.calls.Count(testing::Call::kTcpSend), 8 + 64 * 4)
          << op << " / " << unit.what;
    }
  }
}

// With a limit of 100 bytes a second over 10 s: a drip ends the call within
// one window (and one gap), a 38400-baud line and a long operation's
// silence do not. The reply (the echo first) comes `chunk` bytes a receive,
// each receive taking `gapMs` on the clock.
TEST(CallLimits, ASlowUnitEndsTheCallWithinTheLowSpeedWindow) {
  std::string lines;
  while (lines.size() < 20000) lines += "Word 15: 00000005\r\n";
  const struct {
    const char* what;
    std::string reply;
    size_t chunk;
    int gapMs;
    bool longOperation;
    Result expected;
  } kUnits[] = {
      {"drips a byte just inside each bound", Endless("x"), 1, 2400, false,
       err::kTimeout},
      {"drips a line", Endless("x\r\n"), 3, 2400, false, err::kTimeout},
      {"runs at 38400 baud", lines + kPrompt, 384, 100, false, 0},
      {"works on a long operation", std::string("FBACKUP\r\n") + kPrompt, 64,
       100000, true, 0},
      {"is as silent outside one", std::string("SET X\r\n") + kPrompt, 64,
       100000, false, err::kTimeout},
  };
  constexpr int kWindowMs = 10000;
  for (const auto& unit : kUnits) {
    testing::LibraryFakes fakes;
    fakes.environment.Set("ODU_LOW_SPEED_LIMIT", "100")
        .Set("ODU_LOW_SPEED_TIME_MS", std::to_string(kWindowMs))
        .Set("ODU_LONG_TIMEOUT_MS", "200000");
    testing::FakePeer peer;
    peer.replies = {unit.reply};
    peer.chunk = unit.chunk;
    peer.gapMs = unit.gapMs;
    peer.closesWhenDone = false;
    fakes.tcp.Plays(peer);
    ConnectionParts parts;
    COduNet connection(parts.settings(), parts.services, parts.traces);
    ASSERT_EQ(connection.link().Connect("127.0.0.1", 23, 1000), 0u);
    const Result r = unit.longOperation ? connection.SaveToFlash()
                                        : connection.Execute("SET X");
    EXPECT_EQ(r, unit.expected) << unit.what;
    if (unit.expected == err::kTimeout) {
      EXPECT_LE(fakes.clock.NowMs(), kWindowMs + unit.gapMs) << unit.what;
    }
  }
}

// A serial unit on the clock: it echoes every byte (a line feed as CR LF),
// then answers the n-th line with answers[n]; past the list it answers
// nothing, or drips one byte every dripMs. A read that finds too little
// waits out its bound.
testing::FakePeer EchoUnit(std::vector<std::string> answers,
                           testing::FakeClock* clock = nullptr,
                           int dripMs = 0) {
  testing::FakePeer peer;
  peer.echo = true;
  peer.replies = std::move(answers);
  if (dripMs > 0) {
    peer.idle = [clock, dripMs](testing::FakePeer& p,
                                int waitMs) -> std::string {
      if (p.lines < p.replies.size() || dripMs >= waitMs) return "";
      clock->Advance(dripMs);
      return "x";
    };
  }
  return peer;
}

constexpr int kEchoBoundMs = 1000;
constexpr int kEchoWindowMs = 5000;

// Over the serial line. The login answers every line, a silent one
// included, so each of its lines waits only its own bounds: the window
// spans them all.
TEST(CallLimits, ASlowSerialUnitEndsTheCallWithinTheLowSpeedWindow) {
  const struct {
    const char* what;
    std::vector<std::string> answers;
    int dripMs;
    bool afterLogin;  // the call is a command once logged in, else Open
  } kUnits[] = {
      {"only echoes", {}, 0, false},
      {"drips a byte just inside each bound", {"Model\t\t: "}, 800, true},
  };
  for (const auto& unit : kUnits) {
    testing::LibraryFakes fakes;
    fakes.environment.Set("ODU_SERIAL_PORT", "echo")
        .Set("ODU_TIMEOUT_MS", std::to_string(kEchoBoundMs))
        .Set("ODU_LOW_SPEED_LIMIT", "10")
        .Set("ODU_LOW_SPEED_TIME_MS", std::to_string(kEchoWindowMs));
    fakes.serial.Plays(EchoUnit(unit.answers, &fakes.clock, unit.dripMs));
    ConnectionParts parts;
    COduUsb usb(parts.settings(), parts.services, parts.traces);
    Result r = usb.Open(nullptr, "pw");
    int64_t started = 0;
    if (unit.afterLogin) {
      ASSERT_EQ(r, 0u) << unit.what;
      started = fakes.clock.NowMs();
      usb.CallStarts();
      r = usb.SetPeriod(60);
    }
    EXPECT_EQ(r, err::kTimeout) << unit.what;
    // One line's waits (two reads and the echo's) past the window at most.
    EXPECT_LE(fakes.clock.NowMs() - started, kEchoWindowMs + 3 * kEchoBoundMs)
        << unit.what;
  }
}

// The time a host leaves between its calls is not the unit's slowness: each
// call through the exports gets a window of its own.
TEST(CallLimits, TheLowSpeedWindowStartsWithEachCall) {
  testing::LibraryFakes fakes;
  fakes.serial.Plays(EchoUnit({"Model\t\t: ", "ODU> ", "ODU> ", "ODU> "}));
  fakes.environment.Set("ODU_SERIAL_PORT", "echo")
      .Set("ODU_LOW_SPEED_LIMIT", "10")
      .Set("ODU_LOW_SPEED_TIME_MS", std::to_string(kEchoWindowMs));
  int32_t handle = 0;
  ASSERT_EQ(odu_Open(&handle, ODU_CONNECTION_USB, "", "pw"), 0u);
  for (int call = 0; call < 2; ++call) {
    fakes.clock.Advance(10 * kEchoWindowMs);
    EXPECT_EQ(odu_SetPeriod(handle, 60), 0u) << "call " << call;
  }
  EXPECT_EQ(odu_Close(handle), 0u);
}

}  // namespace
}  // namespace rv4410
