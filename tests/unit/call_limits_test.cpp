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
#include "common/library_services.h"
#include "common/scripted_connection.h"
#include "common/test_connections.h"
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

// What a stream moved; it outlives the stream, which a close destroys.
struct Traffic {
  size_t handedOut = 0;
  int sends = 0;
};

// A stream that sends `pattern` for ever and holds it ready at once; once
// `room` sends have gone, it takes no more (the unit stopped reading).
class EndlessStream final : public platform::TcpStream {
 public:
  EndlessStream(std::string pattern, int room, Traffic* traffic)
      : pattern_(std::move(pattern)), room_(room), traffic_(*traffic) {}
  Result Receive(void* buffer, size_t size, int, size_t* received) override {
    auto* out = static_cast<char*>(buffer);
    for (size_t i = 0; i < size; ++i)
      out[i] = pattern_[(traffic_.handedOut + i) % pattern_.size()];
    traffic_.handedOut += size;
    *received = size;
    return 0;
  }
  Result Send(const void*, size_t, int) override {
    ++traffic_.sends;
    return traffic_.sends > room_ ? err::kTimeout : Result{0};
  }
  Result Available(size_t* count) override {
    *count = 4096;
    return 0;
  }
  Result PeerAddress(std::string* address) override {
    *address = "127.0.0.1";
    return 0;
  }

 private:
  std::string pattern_;
  int room_;
  Traffic& traffic_;
};

class EndlessConnector final : public platform::TcpConnector {
 public:
  EndlessConnector(std::string pattern, int room)
      : pattern_(std::move(pattern)), room_(room) {}
  Result Connect(const char*, uint16_t, int,
                 std::unique_ptr<platform::TcpStream>* stream) override {
    *stream = std::make_unique<EndlessStream>(pattern_, room_, &traffic);
    return 0;
  }
  Traffic traffic;

 private:
  std::string pattern_;
  int room_;
};

constexpr char kTerminalTypeSend[] = "\xff\xfa\x18\x01\xff\xf0";
constexpr int kOpenRoom = 1 << 30;

// Over a Telnet link: the drain ahead of each line, the answers to a unit
// that asks for the terminal type without end, and the login banner.
TEST(CallLimits, AnEndlessTelnetUnitEndsEveryCall) {
  const struct {
    const char* what;
    std::string pattern;
    int room;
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
      ConnectionParts parts;
      EndlessConnector connector(unit.pattern, unit.room);
      parts.services.tcp = &connector;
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
      EXPECT_LE(connector.traffic.handedOut, 4 * kMaxReplyBytes)
          << op << " / " << unit.what;
      EXPECT_LE(connector.traffic.sends, 8 + 64 * 4)
          << op << " / " << unit.what;
    }
  }
}

class ManualClock final : public platform::Clock {
 public:
  int64_t MonotonicMs() override { return now; }
  void SleepMs(int ms) override { now += ms; }
  int64_t UnixSeconds() override { return 1700000000 + now / 1000; }
  long TimeZoneOffsetSeconds() override { return 0; }
  int64_t now = 0;
};

// A reply (the echo first) handed out `chunk` bytes a receive, each receive
// taking `gapMs` on the clock; nothing is ever waiting to be drained.
class PacedStream final : public platform::TcpStream {
 public:
  PacedStream(ManualClock& clock, std::string reply, size_t chunk, int gapMs)
      : clock_(clock), reply_(std::move(reply)), chunk_(chunk), gapMs_(gapMs) {}
  Result Receive(void* buffer, size_t size, int timeoutMs,
                 size_t* received) override {
    *received = 0;
    if (position_ == reply_.size()) {
      clock_.now += timeoutMs;
      return err::kTimeout;
    }
    clock_.now += gapMs_;
    size_t n = std::min({chunk_, size, reply_.size() - position_});
    std::memcpy(buffer, reply_.data() + position_, n);
    position_ += n;
    *received = n;
    return 0;
  }
  Result Send(const void*, size_t, int) override { return 0; }
  Result Available(size_t* count) override {
    *count = 0;
    return 0;
  }
  Result PeerAddress(std::string*) override { return err::kWsaNotConn; }

 private:
  ManualClock& clock_;
  std::string reply_;
  size_t chunk_;
  int gapMs_;
  size_t position_ = 0;
};

class PacedConnector final : public platform::TcpConnector {
 public:
  explicit PacedConnector(std::function<std::unique_ptr<PacedStream>()> make)
      : make_(std::move(make)) {}
  Result Connect(const char*, uint16_t, int,
                 std::unique_ptr<platform::TcpStream>* stream) override {
    *stream = make_();
    return 0;
  }

 private:
  std::function<std::unique_ptr<PacedStream>()> make_;
};

// With a limit of 100 bytes a second over 10 s: a drip ends the call within
// one window (and one gap), a 38400-baud line and a long operation's
// silence do not.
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
    ManualClock clock;
    ConnectionParts parts;
    parts.Set("ODU_LOW_SPEED_LIMIT", "100")
        .Set("ODU_LOW_SPEED_TIME_MS", std::to_string(kWindowMs))
        .Set("ODU_LONG_TIMEOUT_MS", "200000");
    PacedConnector connector([&] {
      return std::make_unique<PacedStream>(clock, unit.reply, unit.chunk,
                                           unit.gapMs);
    });
    parts.services.tcp = &connector;
    parts.services.clock = &clock;
    COduNet connection(parts.settings(), parts.services, parts.traces);
    ASSERT_EQ(connection.link().Connect("127.0.0.1", 23, 1000), 0u);
    const Result r = unit.longOperation ? connection.SaveToFlash()
                                        : connection.Execute("SET X");
    EXPECT_EQ(r, unit.expected) << unit.what;
    if (unit.expected == err::kTimeout) {
      EXPECT_LE(clock.now, kWindowMs + unit.gapMs) << unit.what;
    }
  }
}

// A serial unit on the clock: it echoes every byte (a line feed as CR LF),
// then answers the n-th line with answers[n]; past the list it answers
// nothing, or drips one byte every dripMs. A read that finds too little
// waits out its bound.
class EchoPort final : public platform::SerialPort {
 public:
  EchoPort(ManualClock& clock, std::vector<std::string> answers, int dripMs)
      : clock_(clock), answers_(std::move(answers)), dripMs_(dripMs) {}
  Result Write(const void* data, size_t size, size_t* written) override {
    const auto* bytes = static_cast<const char*>(data);
    for (size_t i = 0; i < size; ++i) {
      if (bytes[i] != '\n') {
        pending_ += bytes[i];
        continue;
      }
      pending_ += "\r\n";
      if (lines_ < answers_.size()) pending_ += answers_[lines_];
      ++lines_;
    }
    *written = size;
    return 0;
  }
  Result Read(void* buffer, size_t size, int timeoutMs,
              size_t* received) override {
    (void)ReadSome(buffer, size, timeoutMs, received);
    const size_t got = *received;
    if (got > 0 && got < size) clock_.now += timeoutMs;
    return 0;
  }
  Result ReadSome(void* buffer, size_t size, int timeoutMs,
                  size_t* received) override {
    if (pending_.empty() && dripMs_ > 0 && lines_ >= answers_.size() &&
        dripMs_ < timeoutMs) {
      clock_.now += dripMs_;
      pending_ = "x";
    }
    *received = std::min(size, pending_.size());
    if (*received == 0) clock_.now += timeoutMs;
    std::memcpy(buffer, pending_.data(), *received);
    pending_.erase(0, *received);
    return 0;
  }
  void Purge() override { pending_.clear(); }
  void ResetDevice() override {}

 private:
  ManualClock& clock_;
  std::vector<std::string> answers_;
  int dripMs_;
  size_t lines_ = 0;
  std::string pending_;
};

testing::OpenerFunction EchoOpener(ManualClock& clock,
                                   std::vector<std::string> answers,
                                   int dripMs = 0) {
  return testing::OpenerFunction(
      [&clock, answers, dripMs](const std::string&, int,
                                std::unique_ptr<platform::SerialPort>* port) {
        *port = std::make_unique<EchoPort>(clock, answers, dripMs);
        return Result{0};
      });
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
    ManualClock clock;
    ConnectionParts parts;
    parts.Set("ODU_SERIAL_PORT", "echo")
        .Set("ODU_TIMEOUT_MS", std::to_string(kEchoBoundMs))
        .Set("ODU_LOW_SPEED_LIMIT", "10")
        .Set("ODU_LOW_SPEED_TIME_MS", std::to_string(kEchoWindowMs));
    testing::OpenerFunction opener =
        EchoOpener(clock, unit.answers, unit.dripMs);
    parts.services.serial = &opener;
    parts.services.clock = &clock;
    COduUsb usb(parts.settings(), parts.services, parts.traces);
    Result r = usb.Open(nullptr, "pw");
    int64_t started = 0;
    if (unit.afterLogin) {
      ASSERT_EQ(r, 0u) << unit.what;
      started = clock.now;
      usb.CallStarts();
      r = usb.SetPeriod(60);
    }
    EXPECT_EQ(r, err::kTimeout) << unit.what;
    // One line's waits (two reads and the echo's) past the window at most.
    EXPECT_LE(clock.now - started, kEchoWindowMs + 3 * kEchoBoundMs)
        << unit.what;
  }
}

// The time a host leaves between its calls is not the unit's slowness: each
// call through the exports gets a window of its own.
TEST(CallLimits, TheLowSpeedWindowStartsWithEachCall) {
  ManualClock clock;
  testing::ScopedLibraryClock useClock(&clock);
  testing::OpenerFunction opener =
      EchoOpener(clock, {"Model\t\t: ", "ODU> ", "ODU> ", "ODU> "});
  testing::ScopedLibraryService<platform::SerialOpener> useOpener(
      &platform::Services::serial, &opener);
  testing::ScopedEnv port("ODU_SERIAL_PORT", "echo");
  testing::ScopedEnv limit("ODU_LOW_SPEED_LIMIT", "10");
  testing::ScopedEnv window("ODU_LOW_SPEED_TIME_MS",
                            std::to_string(kEchoWindowMs));
  int32_t handle = 0;
  ASSERT_EQ(odu_Open(&handle, ODU_CONNECTION_USB, "", "pw"), 0u);
  for (int call = 0; call < 2; ++call) {
    clock.now += 10 * kEchoWindowMs;
    EXPECT_EQ(odu_SetPeriod(handle, 60), 0u) << "call " << call;
  }
  EXPECT_EQ(odu_Close(handle), 0u);
}

}  // namespace
}  // namespace rv4410
