// Opening and closing network connections to the simulated unit through the
// exports: the login, the logout, and the handle table at its limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/sim_fixture.h"
#include "integration/unit_session.h"
#include "rv4410.h"

namespace rv4410::testing {
namespace {

using odusim::Options;
using odusim::testing::SimTest;

class NetOpenClose : public SimTest {
 protected:
  void Configure(Options& options) override {
    options.password = kUnitPassword;
    options.tracePath = transcript_.path();
  }
  UnitTranscript transcript_{"net_open_close"};
};

TEST_F(NetOpenClose, LogsInAndOutWithTheConsolePassword) {
  int32_t handle = -1;
  ASSERT_EQ(
      odu_Open(&handle, ODU_CONNECTION_NETWORK, kUnitAddress, kUnitPassword),
      0u);
  EXPECT_EQ(handle, 1);
  OduStatus status{};
  EXPECT_EQ(odu_GetStatus(handle, &status), 0u);
  EXPECT_EQ(odu_Close(handle), 0u);
  EXPECT_EQ(odu_Close(handle), ODU_ERROR_INVALID_HANDLE);
  EXPECT_EQ(odu_GetStatus(handle, &status), ODU_ERROR_INVALID_HANDLE);
  EXPECT_EQ(sim().acceptedConnections(), 1u);
  EXPECT_EQ(transcript_.ReceivedLines(), "odu\n****\nSTATUS\nLOGOUT\n");
  // The unit's opening negotiation was answered: WILL TERMINAL-TYPE, and
  // the terminal type asked for.
  EXPECT_EQ(transcript_.ReceivedTelnet(),
            "\\xff\\xfb\\x18\n\\xff\\xfa\\x18\\x00ANSI\\xff\\xf0\n");
}

TEST_F(NetOpenClose, FindsTheUnitByAddressOrByName) {
  for (const char* target : {"127.0.0.1", "localhost"}) {
    int32_t handle = 0;
    EXPECT_EQ(odu_Open(&handle, ODU_CONNECTION_NETWORK, target, kUnitPassword),
              0u)
        << target;
    EXPECT_EQ(odu_Close(handle), 0u) << target;
  }
  EXPECT_EQ(sim().acceptedConnections(), 2u);
}

// A port in the target wins over ODU_TELNET_PORT (here a port where no one
// listens); a port that cannot be one is refused before any connection.
TEST_F(NetOpenClose, TargetMayCarryThePort) {
  SimFakes fakes;
  fakes.environment.Set("ODU_TELNET_PORT", "1");
  const std::string port = std::to_string(this->port());
  const struct {
    std::string target;
    uint32_t result;
  } cases[] = {
      {"127.0.0.1:" + port, 0},
      {"localhost:" + port, 0},
      {"127.0.0.1:000" + port, 0},
      {"127.0.0.1:", ODU_ERROR_INVALID_PARAMETER},
      {"127.0.0.1:telnet", ODU_ERROR_INVALID_PARAMETER},
      {"127.0.0.1:+" + port, ODU_ERROR_INVALID_PARAMETER},
      {"127.0.0.1: " + port, ODU_ERROR_INVALID_PARAMETER},
      {"127.0.0.1:0", ODU_ERROR_INVALID_PARAMETER},
      {"127.0.0.1:65536", ODU_ERROR_INVALID_PARAMETER},
      {"127.0.0.1:4294967319", ODU_ERROR_INVALID_PARAMETER},
      {"127.0.0.1:" + port + ":" + port, ODU_ERROR_INVALID_PARAMETER},
  };
  size_t good = 0;
  for (const auto& c : cases) {
    int32_t handle = 0;
    EXPECT_EQ(odu_Open(&handle, ODU_CONNECTION_NETWORK, c.target.c_str(),
                       kUnitPassword),
              c.result)
        << c.target;
    if (c.result == 0) {
      ++good;
      EXPECT_EQ(odu_Close(handle), 0u) << c.target;
    }
    EXPECT_EQ(sim().acceptedConnections(), good) << c.target;
  }
}

TEST_F(NetOpenClose, AWrongPasswordIsRefusedAndStillLogsOut) {
  int32_t handle = -1;
  EXPECT_EQ(odu_Open(&handle, ODU_CONNECTION_NETWORK, kUnitAddress, "wrong"),
            ODU_ERROR_INVALID_PASSWORD);
  EXPECT_EQ(handle, 1);
  EXPECT_EQ(transcript_.ReceivedLines(), "odu\n****\nLOGOUT\n");
  // The failed open left no connection behind in the slot it tried.
  OduStatus status{};
  EXPECT_EQ(odu_GetStatus(1, &status), ODU_ERROR_INVALID_HANDLE);
  UnitSession again;
  ASSERT_EQ(again.result(), 0u);
  EXPECT_EQ(again.handle(), 1);
}

TEST_F(NetOpenClose, AllHandlesInUseThenTheFreedOneIsGivenAgain) {
  std::vector<int32_t> handles;
  for (int i = 0; i < 256; ++i) {
    int32_t handle = 0;
    uint32_t r =
        odu_Open(&handle, ODU_CONNECTION_NETWORK, kUnitAddress, kUnitPassword);
    ASSERT_EQ(r, 0u) << "connection " << i + 1;
    handles.push_back(handle);
  }
  for (int i = 0; i < 256; ++i) EXPECT_EQ(handles[i], i + 1);

  int32_t untouched = -7;
  EXPECT_EQ(
      odu_Open(&untouched, ODU_CONNECTION_NETWORK, kUnitAddress, kUnitPassword),
      ODU_ERROR_NO_MORE_SEARCH_HANDLES);
  EXPECT_EQ(untouched, -7);
  EXPECT_EQ(sim().acceptedConnections(), 256u) << "a full table connects";

  EXPECT_EQ(odu_Close(17), 0u);
  int32_t reopened = 0;
  EXPECT_EQ(
      odu_Open(&reopened, ODU_CONNECTION_NETWORK, kUnitAddress, kUnitPassword),
      0u);
  EXPECT_EQ(reopened, 17);

  // Every connection still answers, the last slot's included.
  OduStatus status{};
  EXPECT_EQ(odu_GetStatus(256, &status), 0u);
  EXPECT_EQ(odu_GetStatus(17, &status), 0u);
  for (int32_t h = 1; h <= 256; ++h) EXPECT_EQ(odu_Close(h), 0u) << h;
}

}  // namespace
}  // namespace rv4410::testing
