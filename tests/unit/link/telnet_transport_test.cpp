// The network SendLine and ReadByte against a scripted peer on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "common/library_services.h"
#include "common/loopback_peer.h"
#include "common/test_connections.h"
#include "connection/odu_net.h"

namespace rv4410 {
namespace {

using testing::LoopbackPeer;
using Script = std::vector<LoopbackPeer::Step>;

// Connected straight to the peer, without the login dialogue; destroying it
// closes the socket without "LOGOUT", so the peer records only what a test
// sends.
void Connect(COduNet& unit, const LoopbackPeer& peer) {
  ASSERT_EQ(unit.link().Connect("127.0.0.1", peer.port(), 2000), 0u);
}

// Until the unit's socket holds `count` unread bytes (bounded).
void AwaitAvailable(COduNet& unit, size_t count) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(5);
  size_t n = 0;
  while (unit.link().Available(&n) == 0 && n < count &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(n, count);
}

struct EchoCase {
  const char* what;
  std::string text;
  Script echo;  // what the peer sends once the line has arrived
};

TEST(NetSendLine, SendsTheLineAndConsumesExactlyItsEcho) {
  using P = LoopbackPeer;
  const std::string longText(kMaxLineText, 'x');
  const EchoCase cases[] = {
      {"echo and reply in one piece",
       "STATUS",
       {P::Send("STATUS\r\nreply\r\n")}},
      {"echo split with a pause",
       "STATUS",
       {P::Send("STA"), P::Pause(100), P::Send("TUS\r\nreply\r\n")}},
      {"echo split before its line feed",
       "STATUS",
       {P::Send("STATUS\r"), P::Pause(100), P::Send("\nreply\r\n")}},
      {"longest line", longText, {P::Send(longText + "\r\nreply\r\n")}},
      {"empty line", "", {P::Send("\r\nreply\r\n")}},
  };
  for (const EchoCase& c : cases) {
    Script script = {P::Await(c.text + "\n")};
    script.insert(script.end(), c.echo.begin(), c.echo.end());
    LoopbackPeer peer(script);
    std::string line;
    {
      testing::NetUnit unit;
      Connect(unit, peer);
      EXPECT_EQ(unit.SendLine(c.text.c_str()), 0u) << c.what;
      EXPECT_EQ(unit.ReadLine(&line), 0u) << c.what;
    }
    EXPECT_EQ(line, "reply") << c.what;
    EXPECT_EQ(peer.Received(), c.text + "\n") << c.what;
  }
}

TEST(NetSendLine, DrainsUnreadInputUnseenByTheTelnetProcessor) {
  using P = LoopbackPeer;
  // Stale output with a negotiation in it: answering it would put
  // IAC WILL TERMINAL-TYPE on the wire.
  const std::string stale = "stale\r\n\xff\xfd\x18ODU> ";
  LoopbackPeer peer(
      {P::Send(stale), P::Await("STATUS\n"), P::Send("STATUS\r\nreply\r\n")});
  std::string line;
  {
    testing::NetUnit unit;
    Connect(unit, peer);
    AwaitAvailable(unit, stale.size());
    EXPECT_EQ(unit.SendLine("STATUS"), 0u);
    EXPECT_EQ(unit.ReadLine(&line), 0u);
  }
  EXPECT_EQ(line, "reply");
  EXPECT_EQ(peer.Received(), "STATUS\n");
}

// The link receives far past a line's end; only the bytes of the lines read
// reach the Telnet processor, the rest go with the drain before a send.
TEST(NetReadLine, AnswersNegotiationOnlyInTheLinesItReads) {
  using P = LoopbackPeer;
  LoopbackPeer peer({P::Await("STATUS\n"),
                     P::Send("STATUS\r\nre\xff\xfd\x18ply\r\n"
                             "left\xff\xfd\x01 unread\r\nODU> "),
                     P::Await("NEXT\n"), P::Send("NEXT\r\nODU> ")});
  std::string line;
  {
    testing::NetUnit unit;
    Connect(unit, peer);
    EXPECT_EQ(unit.SendLine("STATUS"), 0u);
    EXPECT_EQ(unit.ReadLine(&line), 0u);
    EXPECT_EQ(unit.SendLine("NEXT"), 0u);
  }
  EXPECT_EQ(line, "re\xff\xfd\x18ply");
  EXPECT_EQ(peer.Received(), "STATUS\n\xff\xfb\x18NEXT\n");
}

TEST(NetSendLine, RefusesWhatIsNotOneConsoleLineBeforeSending) {
  using P = LoopbackPeer;
  LoopbackPeer peer({P::Await("OK\n"), P::Send("OK\r\n")});
  {
    testing::NetUnit unit;
    Connect(unit, peer);
    const std::string refused[] = {
        "a\nSTOP",
        "a\rSTOP",
        "a\r\n",
        "x\xffy",
        std::string(kMaxLineText + 1, 'x'),
    };
    for (const std::string& text : refused)
      EXPECT_EQ(unit.SendLine(text.c_str()), err::kInvalidParameter) << text;
    EXPECT_EQ(unit.SendLine(nullptr), err::kInvalidParameter);
    EXPECT_EQ(unit.SendLine("OK"), 0u);
  }
  EXPECT_EQ(peer.Received(), "OK\n");
}

TEST(NetReadByte, ReportsAClosedPeerOnTheNextRead) {
  using P = LoopbackPeer;
  LoopbackPeer peer({P::Await("STATUS\n"), P::HangUp()});
  testing::NetUnit unit;
  Connect(unit, peer);
  EXPECT_EQ(unit.SendLine("STATUS"), 0u);
  uint8_t byte = 0;
  EXPECT_EQ(unit.ReadByte(&byte), err::kGracefulDisconnect);
}

TEST(NetReadByte, BoundsEveryWaitOnASilentPeer) {
  testing::LibraryFakes fakes;
  fakes.environment.Set("ODU_TIMEOUT_MS", "200");
  LoopbackPeer peer({});
  testing::NetUnit unit;
  Connect(unit, peer);
  uint8_t byte = 0;
  EXPECT_EQ(unit.ReadByte(&byte), err::kTimeout);
  EXPECT_EQ(unit.SendLine("STATUS"), err::kTimeout);  // the echo never comes
}

TEST(NetSendLine, FailsWithoutKillingTheHostWhenThePeerIsGone) {
  LoopbackPeer peer({LoopbackPeer::HangUp()});
  testing::NetUnit unit;
  Connect(unit, peer);
  peer.Received();  // the peer has closed
  // The first send may still be accepted; the reset it draws makes a later
  // one fail, which without MSG_NOSIGNAL would raise SIGPIPE.
  Result r = 0;
  for (int i = 0; i < 5 && r == 0; ++i) r = unit.SendLine("STATUS");
  EXPECT_EQ(r, err::kWsaConnReset);
}

}  // namespace
}  // namespace rv4410
