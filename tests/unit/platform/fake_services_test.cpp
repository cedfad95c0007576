// The tests' fake services: any row of the call table fails its Nth call
// with the chosen code, once or from then on, and only that call.
#include "common/fake_services.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "common/loopback_peer.h"

namespace rv4410 {
namespace {

using testing::Call;
using testing::FakePeer;
using testing::FakeServices;

// Stands for "failed" where the service has no code to give.
constexpr Result kFailedWithoutCode = 1;

// Fakes with a stream and a port open, over peers that always have a byte.
struct Opened {
  Opened() {
    FakePeer peer;
    peer.idle = [](FakePeer&, int) { return std::string("x"); };
    fakes.tcp.Plays(peer);
    fakes.serial.Plays(peer);
    fakes.ports.Finds("/dev/unit");
    fakes.ftp.Records();
    fakes.files.InMemory();
    fakes.environment.Set("ODU_TRACE", "t");
    EXPECT_EQ(fakes.tcp.Connect("127.0.0.1", 23, 100, &stream), 0u);
    EXPECT_EQ(fakes.serial.Open("/dev/unit", 100, &port), 0u);
  }
  FakeServices fakes;
  std::unique_ptr<platform::TcpStream> stream;
  std::unique_ptr<platform::SerialPort> port;
};

struct Row {
  Call call;
  std::function<Result(Opened&)> once;
};

const Row kRows[] = {
    {Call::kTcpConnect,
     [](Opened& o) {
       std::unique_ptr<platform::TcpStream> s;
       return o.fakes.tcp.Connect("127.0.0.1", 23, 100, &s);
     }},
    {Call::kTcpReceive,
     [](Opened& o) {
       char b;
       size_t n;
       return o.stream->Receive(&b, 1, 100, &n);
     }},
    {Call::kTcpSend, [](Opened& o) { return o.stream->Send("a", 1, 100); }},
    {Call::kTcpAvailable,
     [](Opened& o) {
       size_t n;
       return o.stream->Available(&n);
     }},
    {Call::kTcpPeerAddress,
     [](Opened& o) {
       std::string a;
       return o.stream->PeerAddress(&a);
     }},
    {Call::kSerialOpen,
     [](Opened& o) {
       std::unique_ptr<platform::SerialPort> p;
       return o.fakes.serial.Open("/dev/unit", 100, &p);
     }},
    {Call::kSerialWrite,
     [](Opened& o) {
       size_t n;
       return o.port->Write("a", 1, &n);
     }},
    {Call::kSerialRead,
     [](Opened& o) {
       char b;
       size_t n;
       return o.port->Read(&b, 1, 100, &n);
     }},
    {Call::kSerialReadSome,
     [](Opened& o) {
       char b;
       size_t n;
       return o.port->ReadSome(&b, 1, 100, &n);
     }},
    {Call::kFindPort,
     [](Opened& o) {
       std::string d;
       return o.fakes.ports.FindUnitSerialPort(0x1234, &d);
     }},
    {Call::kFtpPut,
     [](Opened& o) {
       return o.fakes.ftp.PutFile(platform::FtpUploadRequest{});
     }},
    {Call::kFileOpen,
     [](Opened& o) {
       return o.fakes.files.OpenForAppend("t") ? Result{0} : kFailedWithoutCode;
     }},
    {Call::kEnvironmentLookup,
     [](Opened& o) {
       std::string v;
       return o.fakes.environment.Lookup("ODU_TRACE", &v) ? Result{0}
                                                          : kFailedWithoutCode;
     }},
};

TEST(FakeServices, TheNthCallFailsWithItsCodeOnceOrFromThenOn) {
  constexpr Result kCode = 10054;
  for (const Row& row : kRows) {
    const char* name = testing::CallTable::Name(row.call);
    const bool coded =
        row.call != Call::kFileOpen && row.call != Call::kEnvironmentLookup;
    const Result failure = coded ? kCode : kFailedWithoutCode;
    for (const bool persistent : {false, true}) {
      Opened o;
      if (persistent)
        o.fakes.calls.FailFrom(row.call, 2, kCode);
      else
        o.fakes.calls.FailOnce(row.call, 2, kCode);
      const int before = o.fakes.calls.Count(row.call);
      EXPECT_EQ(row.once(o), 0u) << name;
      EXPECT_EQ(row.once(o), failure) << name;
      EXPECT_EQ(row.once(o), persistent ? failure : 0u) << name;
      EXPECT_EQ(o.fakes.calls.Count(row.call), before + 3) << name;
      o.fakes.calls.Heal(row.call);
      EXPECT_EQ(row.once(o), 0u) << name << ": healed";
      // The other rows were never touched.
      for (const Row& other : kRows)
        if (other.call != row.call) EXPECT_EQ(other.once(o), 0u) << name;
    }
  }
}

// A failing write still moves what the fault lets through.
TEST(FakeServices, AFailingTransferMovesItsShareFirst) {
  Opened o;
  o.fakes.calls.FailOnce(Call::kSerialWrite, 1, 0, 3);
  size_t written = 0;
  EXPECT_EQ(o.port->Write("abcdef", 6, &written), 0u);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(o.fakes.serial.peer().received, "abc");
}

// Over the system's own socket the failure stands in for the real call;
// the next call reaches the system again.
TEST(FakeServices, AWrappedSystemCallFailsWithoutReachingTheSystem) {
  FakeServices fakes;
  const uint16_t port = testing::PortWithNoListener();
  fakes.calls.FailOnce(Call::kTcpConnect, 1, err::kWsaTimedOut);
  std::unique_ptr<platform::TcpStream> stream;
  EXPECT_EQ(fakes.tcp.Connect("127.0.0.1", port, 1000, &stream),
            err::kWsaTimedOut);
  EXPECT_EQ(fakes.tcp.Connect("127.0.0.1", port, 1000, &stream),
            err::kWsaConnRefused);
  EXPECT_EQ(stream, nullptr);
}

}  // namespace
}  // namespace rv4410
