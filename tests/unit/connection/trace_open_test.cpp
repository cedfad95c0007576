// The password given to an open is masked in the trace from the first byte
// of the connection, also where the unit shows it before asking for it.
#include <gtest/gtest.h>

#include <string>

#include "common/fake_services.h"
#include "common/library_services.h"
#include "common/test_connections.h"
#include "connection/odu_net.h"

namespace rv4410 {
namespace {

constexpr char kPassword[] = "s3cr3tpw";

// A unit whose banner spells out the password, then no login prompt: the
// login fails before the password is asked for.
testing::FakePeer BannerUnit() {
  testing::FakePeer peer;
  peer.pending = std::string("hello ") + kPassword + "\r\nbye\r\n";
  peer.address.clear();
  return peer;
}

TEST(TraceOpen, MasksThePasswordTheUnitShowsBeforeAskingForIt) {
  testing::LibraryFakes fakes;
  fakes.files.InMemory();
  fakes.tcp.Plays(BannerUnit());
  fakes.serial.Plays(BannerUnit());
  fakes.environment.Set("ODU_TRACE", "trace.log")
      .Set("ODU_SERIAL_PORT", "fake")
      .Set("ODU_TIMEOUT_MS", "5");
  {
    testing::NetUnit net;
    EXPECT_NE(net.Open("127.0.0.1", kPassword), 0u);
  }
  {
    testing::UsbUnit usb;
    EXPECT_NE(usb.Open("", kPassword), 0u);
  }
  const std::string text = fakes.files.Text("trace.log");
  EXPECT_EQ(fakes.calls.Count(testing::Call::kFileOpen), 2);
  EXPECT_NE(text.find("hello ****"), std::string::npos) << text;
  EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
}

}  // namespace
}  // namespace rv4410
