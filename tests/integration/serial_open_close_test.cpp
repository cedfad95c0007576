// Opening and closing USB serial connections to the simulated unit's pty
// console through the exports: the login dialogue in the states a unit's
// console can be found in, units that do not answer, and the exclusive port.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "common/loopback_peer.h"
#include "common/serial_console.h"
#include "common/sim_fixture.h"
#include "integration/serial_session.h"
#include "integration/unit_session.h"
#include "platform/serial_port.h"
#include "rv4410.h"

namespace rv4410::testing {
namespace {

using odusim::Options;
using odusim::Simulator;
using odusim::testing::SimTest;
using odusim::testing::StartSim;

Options SerialUnitOptions(const std::string& tracePath) {
  Options options;
  options.serial = true;
  options.password = kUnitPassword;
  options.tracePath = tracePath;
  return options;
}

// Whether another opener could take the port now.
bool PortIsFree(const Simulator& unit) {
  std::unique_ptr<platform::SerialPort> port;
  return platform::OpenSerialPort(unit.serialPath(), 100, &port) == 0;
}

struct LoginCase {
  const char* name;
  bool startsInShell;
  // Leaves the console as a person at it would; may be empty.
  std::function<void(SerialConsole&)> before;
  const char* password;
  uint32_t result;
  const char* received;  // the unit's lines, the library's Close included
  int loginWaits;
};

TEST(SerialOpenClose, LogsInFromEveryStateTheConsoleCanBeIn) {
  const LoginCase cases[] = {
      {"waiting for a line", false, nullptr, kUnitPassword, 0,
       "\nodu\n****\nLOGOUT\n", 1},
      {"left logged in", false,
       [](SerialConsole& c) { EXPECT_GT(c.LogIn(kUnitPassword), 0); },
       kUnitPassword, 0,
       // A person's login first, then the library's.
       "\nodu\n****\n\nLOGOUT\n\nodu\n****\nLOGOUT\n", 1},
      {"at a root shell", true, nullptr, kUnitPassword, 0,
       "\nexit\nodu\n****\nLOGOUT\n", 1},
      {"refusing the password twice", false, nullptr, "wrong",
       ODU_ERROR_INVALID_PASSWORD, "\nodu\n****\n\nodu\n****\nLOGOUT\n", 2},
  };
  for (const LoginCase& c : cases) {
    UnitTranscript transcript("serial_login");
    Options options = SerialUnitOptions(transcript.path());
    options.serialShell = c.startsInShell;
    std::unique_ptr<Simulator> unit = StartSim(std::move(options));
    ASSERT_NE(unit, nullptr);
    if (c.before) {
      SerialConsole person(unit->serialPath());
      ASSERT_TRUE(person.ok());
      c.before(person);
    }
    LinePauseClock clock;
    {
      SerialSession session(c.password);
      EXPECT_EQ(session.result(), c.result) << c.name;
      if (session.result() == 0) {
        OduStatus status{};
        EXPECT_EQ(odu_GetStatus(session.handle(), &status), 0u) << c.name;
        // The status line is not in the expected transcript: drop it there.
        EXPECT_EQ(session.Close(), 0u) << c.name;
      }
    }
    std::string received = transcript.ReceivedLines();
    const size_t status = received.find("STATUS\n");
    if (status != std::string::npos) received.erase(status, 7);
    EXPECT_EQ(received, c.received) << c.name;
    EXPECT_EQ(clock.Count(1000), c.loginWaits) << c.name;
    EXPECT_TRUE(PortIsFree(*unit)) << c.name;
  }
}

TEST(SerialOpenClose, AUnitThatDoesNotAnswerFailsTheOpenAndFreesThePort) {
  struct Case {
    const char* name;
    odusim::Faults faults;
    const char* received;
  };
  odusim::Faults noEcho, silent;
  noEcho.noEcho = true;
  // One byte of the line end's two, then nothing.
  silent.silenceAfterBytes = 1;
  // Neither "odu" (its echo never came) nor "LOGOUT" ends with a line feed.
  const Case cases[] = {{"no echo", noEcho, "\n"}, {"silent", silent, "\n"}};
  for (const Case& c : cases) {
    UnitTranscript transcript("serial_mute");
    Options options = SerialUnitOptions(transcript.path());
    options.faults = c.faults;
    std::unique_ptr<Simulator> unit = StartSim(std::move(options));
    ASSERT_NE(unit, nullptr);
    LibraryFakes fakes;
    fakes.environment.Set("ODU_TIMEOUT_MS", "200");
    LinePauseClock clock;
    SerialSession session;
    EXPECT_EQ(session.result(), ODU_ERROR_TIMEOUT) << c.name;
    OduStatus status{};
    EXPECT_EQ(odu_GetStatus(session.handle(), &status),
              ODU_ERROR_INVALID_HANDLE)
        << c.name << ": the failed open left a connection behind";
    EXPECT_TRUE(PortIsFree(*unit)) << c.name;
    EXPECT_EQ(transcript.ReceivedLines(), c.received) << c.name;
  }
}

// The unit logs the library in and then falls silent for good.
class SilentAfterLogin : public SimTest {
 protected:
  SilentAfterLogin() { fakes_.environment.Set("ODU_TIMEOUT_MS", "200"); }
  void Configure(Options& options) override {
    options = SerialUnitOptions(transcript_.path());
    // What the login takes, counted on a twin unit by a person at it.
    Options twin = SerialUnitOptions("");
    std::unique_ptr<Simulator> probe = StartSim(twin);
    ASSERT_NE(probe, nullptr);
    SerialConsole person(probe->serialPath());
    const long loginBytes = person.LogIn(kUnitPassword);
    ASSERT_GT(loginBytes, 0);
    options.faults.silenceAfterBytes = static_cast<uint64_t>(loginBytes);
  }
  UnitTranscript transcript_{"serial_silent"};
  LibraryFakes fakes_;
  LinePauseClock clock_;
};

TEST_F(SilentAfterLogin, ACommandTimesOutAndNothingMoreIsWritten) {
  SerialSession session;
  ASSERT_EQ(session.result(), 0u);
  OduStatus status{};
  EXPECT_EQ(odu_GetStatus(session.handle(), &status), ODU_ERROR_TIMEOUT);
  // "STATUS" sits in the unit without its line end: a later line would
  // complete it, so neither this command nor Close's "LOGOUT" goes out.
  EXPECT_EQ(odu_Stop(session.handle()), ODU_ERROR_TIMEOUT);
  EXPECT_EQ(session.Close(), 0u);
  EXPECT_EQ(transcript_.ReceivedLines(), "\nodu\n****\n");
  EXPECT_TRUE(PortIsFree(sim()));
}

TEST_F(SilentAfterLogin, CloseGivesUpOnTheLogoutAndFreesThePort) {
  SerialSession session;
  ASSERT_EQ(session.result(), 0u);
  EXPECT_EQ(session.Close(), 0u);
  EXPECT_TRUE(PortIsFree(sim()));
}

class SerialPortUse : public SimTest {
 protected:
  void Configure(Options& options) override { options = SerialUnitOptions(""); }
  LinePauseClock clock_;
};

TEST_F(SerialPortUse, ASecondOpenerIsRefusedWhileTheFirstHoldsThePort) {
  auto first = std::make_unique<SerialSession>();
  ASSERT_EQ(first->result(), 0u);
  {
    SerialSession second;
    EXPECT_EQ(second.result(), ODU_ERROR_ACCESS_DENIED);
    EXPECT_EQ(second.handle(), 2);
  }
  // The refusal disturbed neither the first connection nor its unit.
  OduStatus status{};
  EXPECT_EQ(odu_GetStatus(first->handle(), &status), 0u);
  EXPECT_EQ(odu_GetStatus(2, &status), ODU_ERROR_INVALID_HANDLE);
  first.reset();
  SerialSession after;
  EXPECT_EQ(after.result(), 0u);
}

}  // namespace
}  // namespace rv4410::testing
