// A reset reported to a drain or to a send leaves the socket reading as
// closed afterwards; the call still ends with the reset, not a close.
#include <gtest/gtest.h>

#include <string>

#include "common/fake_services.h"
#include "common/library_services.h"
#include "common/test_connections.h"
#include "connection/odu_net.h"

namespace rv4410 {
namespace {

using testing::Call;

TEST(NetReset, EndsTheCallWithTheResetWhereverItWasReported) {
  const struct {
    const char* what;
    std::string unasked;  // waiting before the line goes out
    std::string reply;    // to the line, its echo first
    // The call that draws the reset: the nth, once (a receive) or from then
    // on (a send); 0 for none.
    Call fails;
    int nth;
    Result expected;
  } cases[] = {
      {"to the drain ahead of the line", "x", "", Call::kTcpReceive, 1,
       err::kWsaConnReset},
      {"to the answer of a negotiation mid-reply", "",
       "STATUS\r\nModel\t\t: x\r\n\xff\xfa\x18\x01\xff\xf0", Call::kTcpSend, 2,
       err::kWsaConnReset},
      {"nowhere: the unit closed", "", "STATUS\r\n", Call::kTcpSend, 0, 1226},
  };
  for (const auto& c : cases) {
    testing::LibraryFakes fakes;
    testing::FakePeer peer;
    peer.pending = c.unasked;
    peer.replies = {c.reply};
    fakes.tcp.Plays(peer);
    if (c.fails == Call::kTcpReceive)
      fakes.calls.FailOnce(c.fails, c.nth, err::kWsaConnReset);
    else if (c.nth > 0)
      fakes.calls.FailFrom(c.fails, c.nth, err::kWsaConnReset);
    testing::NetUnit connection;
    ASSERT_EQ(connection.link().Connect("127.0.0.1", 23, 1000), 0u);
    OduStatus status{};
    EXPECT_EQ(connection.GetStatus(&status), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace rv4410
