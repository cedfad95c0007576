// Caller text with a control byte never reaches the unit, on either kind of
// connection: a console that rubs out on DEL or BS would otherwise run
// another command than the one asked for, whatever the library answers.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/sim_fixture.h"
#include "integration/serial_session.h"
#include "integration/unit_session.h"
#include "rv4410.h"

namespace rv4410::testing {
namespace {

using odusim::Options;
using odusim::testing::SimTest;

// Offers every text in kHostile to open, the NTP server setter and the password setter, once per
// connection kind, and reads the unit's transcript to see that none of it arrived. Configure and
// target() both branch on the test parameter, so the simulator's mode and the address given to
// open stay matched.
class ControlBytes : public SimTest, public ::testing::WithParamInterface<int> {
 protected:
  void Configure(Options& options) override {
    options.serial = GetParam() == ODU_CONNECTION_USB;
    options.tracePath = transcript_.path();
  }
  const char* target() const {
    return GetParam() == ODU_CONNECTION_USB ? nullptr : kUnitAddress;
  }
  UnitTranscript transcript_{"control_bytes"};
  LinePauseClock clock_;
};

// The control bytes stand at the start, in the middle or at the end of a text. In the second one,
// three backspaces rub out "abc" and leave PERIOD 4242.
const char* const kHostile[] = {"\x7f\x7f\x7f\x7fPERIOD 4242",
                                "abc\b\b\bPERIOD 4242",
                                "\x15PERIOD 4242",
                                "a\tb",
                                "x\x1b[A",
                                "\x03",
                                "pw\x7f"};

TEST_P(ControlBytes, AreRefusedBeforeAnythingIsSent) {
  for (const char* text : kHostile) {
    int32_t handle = 0;
    EXPECT_EQ(odu_Open(&handle, GetParam(), target(), text),
              ODU_ERROR_INVALID_PARAMETER)
        << text;
  }
  EXPECT_EQ(transcript_.ReceivedLines(), "") << "an open sent a line";
  // A connection that sent no line would leave the transcript empty too, so the network kind also
  // counts accepted connections.
  if (GetParam() == ODU_CONNECTION_NETWORK) {
    EXPECT_EQ(sim().acceptedConnections(), 0u);
  }

  int32_t handle = 0;
  ASSERT_EQ(odu_Open(&handle, GetParam(), target(), kUnitPassword), 0u);
  // The login leaves lines of its own, so the fourteen refused calls below are measured against
  // this text.
  const std::string afterLogin = transcript_.ReceivedLines();
  const std::function<uint32_t(const char*)> kOperations[] = {
      [&](const char* t) { return odu_SetNtpServer(handle, t); },
      [&](const char* t) { return odu_SetPassword(handle, t); },
  };
  for (const auto& operation : kOperations)
    for (const char* text : kHostile)
      EXPECT_EQ(operation(text), ODU_ERROR_INVALID_PARAMETER) << text;
  EXPECT_EQ(transcript_.ReceivedLines(), afterLogin);
  EXPECT_EQ(odu_Close(handle), 0u);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ControlBytes,
                         ::testing::Values(ODU_CONNECTION_NETWORK,
                                           ODU_CONNECTION_USB),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // GoogleTest needs each name to be unique and made of letters, digits
                           // or underscores.
                           return info.param == ODU_CONNECTION_USB
                                      ? std::string("Usb")
                                      : std::string("Network");
                         });

}  // namespace
}  // namespace rv4410::testing
