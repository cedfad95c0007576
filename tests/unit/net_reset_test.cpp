// A reset reported to a drain or to a send leaves the socket reading as
// closed afterwards; the call still ends with the reset, not a close.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "common/test_services.h"
#include "connection/odu_net.h"

namespace rv4410 {
namespace {

using testing::ConnectionParts;

// Receives hand out the steps in turn (a result, or bytes), then 0 bytes;
// sends answer `sendResult` from the `failingSend`th on.
struct Script {
  std::deque<std::pair<Result, std::string>> receives;
  // What Available reports until the first receive; a nonzero count makes the drain before a send
  // try a receive.
  size_t available = 0;
  // Counted from 1; the default lies beyond the sends made here.
  int failingSend = 1 << 30;
  Result sendResult = 0;
};

class ScriptStream final : public platform::TcpStream {
 public:
  explicit ScriptStream(Script script) : script_(std::move(script)) {}
  Result Receive(void* buffer, size_t size, int, size_t* received) override {
    *received = 0;
    script_.available = 0;
    // Success with 0 bytes reads as a close by the unit, which is how a socket looks once its
    // reset has been reported.
    if (script_.receives.empty()) return 0;
    auto [result, bytes] = std::move(script_.receives.front());
    // A step is used up by one receive, so its bytes have to fit the caller's buffer.
    script_.receives.pop_front();
    if (result != 0) return result;
    *received = std::min(size, bytes.size());
    std::memcpy(buffer, bytes.data(), *received);
    return 0;
  }
  Result Send(const void*, size_t, int) override {
    return ++sends_ >= script_.failingSend ? script_.sendResult : Result{0};
  }
  Result Available(size_t* count) override {
    *count = script_.available;
    return 0;
  }
  Result PeerAddress(std::string*) override { return err::kWsaNotConn; }

 private:
  Script script_;
  int sends_ = 0;
};

class ScriptConnector final : public platform::TcpConnector {
 public:
  explicit ScriptConnector(Script script) : script_(std::move(script)) {}
  // Each connection gets its own copy of the script and starts it from the beginning.
  Result Connect(const char*, uint16_t, int,
                 std::unique_ptr<platform::TcpStream>* stream) override {
    *stream = std::make_unique<ScriptStream>(script_);
    return 0;
  }

 private:
  Script script_;
};

TEST(NetReset, EndsTheCallWithTheResetWhereverItWasReported) {
  // In the second case send 1 is the "STATUS" line and send 2 the answer to the terminal type
  // request inside the reply. That answer draws the reset, and the next receive finds the script
  // empty, which alone would end the call with 1226 as in the last case.
  const struct {
    const char* what;
    Script script;
    Result expected;
  } cases[] = {
      {"to the drain ahead of the line",
       {{{err::kWsaConnReset, ""}}, 1},
       err::kWsaConnReset},
      {"to the answer of a negotiation mid-reply",
       {{{0, "STATUS\r\n"}, {0, "Model\t\t: x\r\n\xff\xfa\x18\x01\xff\xf0"}},
        0,
        2,
        err::kWsaConnReset},
       err::kWsaConnReset},
      {"nowhere: the unit closed", {{{0, "STATUS\r\n"}}}, 1226},
  };
  for (const auto& c : cases) {
    ConnectionParts parts;
    ScriptConnector connector(c.script);
    parts.services.tcp = &connector;
    COduNet connection(parts.settings(), parts.services, parts.traces);
    // Connecting the link directly skips the login, so "STATUS" is the first line sent.
    ASSERT_EQ(connection.link().Connect("127.0.0.1", 23, 1000), 0u);
    OduStatus status{};
    EXPECT_EQ(connection.GetStatus(&status), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace rv4410
