// The USB serial connection over a pseudo-terminal whose master plays the
// unit, and over a fake port for the failures a pty cannot produce.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "common/fake_services.h"
#include "common/library_services.h"
#include "common/pty_unit.h"
#include "common/test_connections.h"
#include "connection/odu_usb.h"

namespace rv4410 {
namespace {

using testing::LibraryFakes;
using testing::PtyUnit;

int LoginWaits(LibraryFakes& fakes) { return fakes.clock.SleepCount(1000); }

struct LoginCase {
  const char* name;
  std::vector<std::string> replies;  // the unit's answer to each line
  std::string otherwise;
  Result result;
  std::vector<std::string> lines;  // what the unit received, Close included
  int loginWaits;
};

TEST(UsbLogin, AnswersEachLineByTheFirstRowThatMatches) {
  const std::string model = "Model\t\t: RV4410\r\nSerial\t\t: 17\r\nODU> ";
  const std::string refused = "Incorrect Password. Please try again\r\n";
  const LoginCase cases[] = {
      {"fresh unit",
       {"\r\nmolva login: ", "PASSWORD\t: ", model},
       "",
       0,
       {"", "odu", "pw", "LOGOUT"},
       1},
      {"already logged in",
       {"ODU> ", "\r\nmolva login: ", "molva login: ", "PASSWORD\t: ", model},
       "",
       0,
       {"", "LOGOUT", "", "odu", "pw", "LOGOUT"},
       1},
      {"first refusal",
       {"molva login: ", "PASSWORD\t: ", refused,
        "molva login: ", "PASSWORD\t: ", model},
       "",
       0,
       {"", "odu", "pw", "", "odu", "pw", "LOGOUT"},
       2},
      {"second refusal",
       {"molva login: ", "PASSWORD\t: ", refused,
        "molva login: ", "PASSWORD\t: ", refused},
       "",
       err::kInvalidPassword,
       {"", "odu", "pw", "", "odu", "pw", "LOGOUT"},
       2},
      {"empty line read again",
       {"\r\nmolva login: ", "PASSWORD\t: ", model},
       "",
       0,
       {"", "odu", "pw", "LOGOUT"},
       1},
      {"two empty lines answered",
       {"\r\n\r\nmolva login: ", "molva login: ", "PASSWORD\t: ", model},
       "",
       0,
       {"", "", "odu", "pw", "LOGOUT"},
       1},
      {"lower-case prompts and banner",
       {"MOLVA LOGIN: ", "password\t: ", "model\t\t: x\r\n"},
       "",
       0,
       {"", "odu", "pw", "LOGOUT"},
       1},
      {"Password without the tab",
       {"molva login: ", "Password: ", "PASSWORD\t: ", model},
       "",
       0,
       {"", "odu", "", "pw", "LOGOUT"},
       1},
      {"root shell",
       {"# ", "molva login: ", "ASSWORD\t: ", model},
       "",
       0,
       {"", "exit", "odu", "pw", "LOGOUT"},
       1},
      {"banner and cut prompts",
       {"Welcome to MOLVA\r\n", "lva login: ", "ASSWORD\t: ", model},
       "",
       0,
       {"", "odu", "odu", "pw", "LOGOUT"},
       2},
      {"prompt with text in front",
       {"xODU> ", "molva login: ", "PASSWORD\t: ", model},
       "",
       0,
       {"", "", "odu", "pw", "LOGOUT"},
       1},
  };
  for (const LoginCase& c : cases) {
    PtyUnit unit(c.replies, c.otherwise);
    LibraryFakes fakes;
    fakes.environment.Set("ODU_SERIAL_PORT", unit.path());
    testing::UsbUnit usb;
    EXPECT_EQ(usb.Open(nullptr, "pw"), c.result) << c.name;
    EXPECT_EQ(usb.HasPort(), c.result == 0) << c.name;
    EXPECT_EQ(usb.Close(), 0u);
    EXPECT_EQ(unit.Lines(), c.lines) << c.name;
    EXPECT_EQ(LoginWaits(fakes), c.loginWaits) << c.name;
  }
}

TEST(UsbLogin, GivesUpOnAUnitThatChattersForEver) {
  PtyUnit unit({}, "still booting\r\n");
  LibraryFakes fakes;
  fakes.environment.Set("ODU_SERIAL_PORT", unit.path());
  testing::UsbUnit usb;
  EXPECT_EQ(usb.Open(nullptr, "pw"), err::kServiceDisabled);
  EXPECT_FALSE(usb.HasPort());
  std::vector<std::string> lines(65, "");  // the first line, 64 answers
  lines.push_back("LOGOUT");
  EXPECT_EQ(unit.Lines(), lines);
}

TEST(UsbLogin, ALineWithoutEndEndsTheLoginWithInvalidData) {
  PtyUnit unit({std::string(kMaxReceivedLine + 10, 'x') + "\r\n"});
  LibraryFakes fakes;
  fakes.environment.Set("ODU_SERIAL_PORT", unit.path());
  testing::UsbUnit usb;
  EXPECT_EQ(usb.Open(nullptr, "pw"), err::kInvalidData);
  EXPECT_FALSE(usb.HasPort());
}

TEST(UsbLogin, AUnitThatDoesNotEchoFailsTheOpenAndFreesThePort) {
  PtyUnit unit;
  unit.SetEcho(false);
  LibraryFakes fakes;
  fakes.environment.Set("ODU_SERIAL_PORT", unit.path())
      .Set("ODU_TIMEOUT_MS", "100");
  testing::UsbUnit usb;
  EXPECT_EQ(usb.Open(nullptr, "pw"), err::kTimeout);
  EXPECT_FALSE(usb.HasPort());
  std::unique_ptr<platform::SerialPort> again;
  EXPECT_EQ(platform::OpenSerialPort(unit.path(), 100, &again), 0u);
}

// Opens a connection on a unit that logs straight in and answers each later
// line with `reply`.
struct LoggedIn {
  explicit LoggedIn(std::string reply, const char* timeoutMs = "3000")
      : unit({"molva login: ", "PASSWORD\t: ", "Model\t\t: "}, reply),
        settings(fakes.environment.Set("ODU_SERIAL_PORT", unit.path())
                     .Set("ODU_TIMEOUT_MS", timeoutMs)) {
    opened = usb.Open(nullptr, "pw");
  }
  PtyUnit unit;
  LibraryFakes fakes;
  testing::FakeEnvironment& settings;
  testing::UsbUnit usb;
  Result opened = 1;
};

TEST(UsbLine, ReadsTheWholeEchoOfALongLine) {
  LoggedIn t("after\r\nODU> ");
  ASSERT_EQ(t.opened, 0u);
  const std::string text(300, 'w');
  EXPECT_EQ(t.usb.SendLine(text.c_str()), 0u);
  std::string line;
  EXPECT_EQ(t.usb.ReadLine(&line), 0u);
  EXPECT_EQ(line, "after");
  EXPECT_EQ(t.unit.Lines().back(), text);
  // Every line waits 50 ms first.
  EXPECT_EQ(t.fakes.clock.SleepCount(50), 4);
}

TEST(UsbLine, RefusesALineThatIsNoSingleConsoleLine) {
  LoggedIn t("ODU> ");
  ASSERT_EQ(t.opened, 0u);
  const size_t before = t.unit.Lines().size();
  EXPECT_EQ(t.usb.SendLine("STATUS\nREBOOT"), err::kInvalidParameter);
  EXPECT_EQ(t.usb.SendLine(nullptr), err::kInvalidParameter);
  EXPECT_EQ(t.usb.Execute("STATUS"), 0u);  // not broken by the refusals
  EXPECT_EQ(t.unit.Lines().size(), before + 1);
}

// "PASSWORD newpw" whose echo never came sits in the unit without its line
// end; any later byte would complete it.
TEST(UsbLine, ALineCutShortBreaksTheConnection) {
  LoggedIn t("ODU> ", "100");
  ASSERT_EQ(t.opened, 0u);
  const std::vector<std::string> before = t.unit.Lines();
  t.unit.SetSilent(true);
  EXPECT_EQ(t.usb.SendLine("PASSWORD newpw"), err::kTimeout);
  t.unit.SetSilent(false);
  t.unit.Send("x");
  uint8_t byte = 0;
  EXPECT_EQ(t.usb.SendLine("STATUS"), err::kTimeout);
  EXPECT_EQ(t.usb.Execute("STATUS"), err::kTimeout);
  EXPECT_EQ(t.usb.ReadByte(&byte), err::kTimeout);
  EXPECT_EQ(t.usb.Close(), 0u);
  EXPECT_FALSE(t.usb.HasPort());
  EXPECT_EQ(t.unit.Lines(), before);
  EXPECT_TRUE(t.unit.WaitForPending("PASSWORD newpw"));
}

TEST(UsbLine, ASilentUnitEndsReadsWithTimeout) {
  LoggedIn t("", "100");
  ASSERT_EQ(t.opened, 0u);
  t.unit.SetSilent(true);
  uint8_t byte = 0;
  EXPECT_EQ(t.usb.ReadByte(&byte), err::kTimeout);
  // Close still tries to log out, then lets the port go.
  EXPECT_EQ(t.usb.Close(), 0u);
  EXPECT_FALSE(t.usb.HasPort());
  EXPECT_TRUE(t.unit.WaitForPending("LOGOUT"));
}

TEST(UsbLine, AnUnpluggedUnitEndsTheExchangeAtOnce) {
  // Waiting out this bound would end the calls with 1460 instead.
  LoggedIn t("ODU> ", "20000");
  ASSERT_EQ(t.opened, 0u);
  t.unit.HangUp();
  uint8_t byte = 0;
  EXPECT_EQ(t.usb.ReadByte(&byte), err::kDeviceNotConnected);
  EXPECT_EQ(t.usb.Execute("STATUS"), err::kDeviceNotConnected);
  EXPECT_EQ(t.usb.Close(), 0u);
}

TEST(UsbConnection, UpdateFirmwareWithAFileDoesNothing) {
  LoggedIn t("ODU> ");
  ASSERT_EQ(t.opened, 0u);
  const size_t before = t.unit.Lines().size();
  EXPECT_EQ(t.usb.UpdateFirmware("/nonexistent/image.bin", nullptr, 0),
            err::kInvalidFunction);
  EXPECT_EQ(t.usb.Execute("STATUS"), 0u);
  EXPECT_EQ(t.unit.Lines().size(), before + 1);
}

TEST(UsbConnection, OpenFailures) {
  {
    LibraryFakes fakes;
    fakes.environment.Set("ODU_SERIAL_PORT", "/dev/no-such-unit");
    testing::UsbUnit usb;
    EXPECT_EQ(usb.Open(nullptr, "pw"), err::kNotReady);
  }
  {
    PtyUnit unit;
    LibraryFakes fakes;
    fakes.environment.Set("ODU_SERIAL_PORT", unit.path());
    std::unique_ptr<platform::SerialPort> holder;
    ASSERT_EQ(platform::OpenSerialPort(unit.path(), 100, &holder), 0u);
    testing::UsbUnit usb;
    EXPECT_EQ(usb.Open(nullptr, "pw"), err::kAccessDenied);
    EXPECT_TRUE(unit.Lines().empty());
  }
  {
    // No device of this vendor on the machine: discovery finds nothing.
    LibraryFakes fakes;
    fakes.environment.Set("ODU_USB_VENDOR_ID", "fffe");
    testing::UsbUnit usb;
    EXPECT_EQ(usb.Open(nullptr, "pw"), err::kSerialNoDevice);
  }
  // Closing a connection that never held a port closes nothing.
  testing::UsbUnit never;
  EXPECT_EQ(never.Close(), 0u);
  uint8_t byte = 0;
  EXPECT_EQ(never.ReadByte(&byte), err::kInvalidHandle);
  EXPECT_EQ(never.SendLine("STATUS"), err::kInvalidHandle);
}

// ---- failures of the line itself, on a fake port ---------------------------

// A unit that echoes and logs in at once: every line end answers "Model".
testing::FakePeer LogsInAtOnce() {
  testing::FakePeer peer;
  peer.echo = true;
  peer.otherwise = "Model\t\t: ";
  return peer;
}

struct LineFault {
  const char* name;
  int failWrite;  // 1: the text's write, 2: the line feed's; 0: none
  size_t moves;
  Result writeResult;
  size_t echoLimit;
  std::string lineEndEcho;
  Result result;
  bool broken;
};

TEST(UsbLine, BreaksOnlyWhenPartOfALineReachedTheUnit) {
  const size_t all = std::string::npos;
  const LineFault cases[] = {
      {"text written in part", 1, 5, 0, all, "\r\n", err::kTimeout, true},
      {"text write fails midway", 1, 5, 1167, all, "\r\n", 1167, true},
      {"echo cut short", 0, 0, 0, 3, "\r\n", err::kTimeout, true},
      {"line feed write fails", 2, 0, 31, all, "\r\n", 31, true},
      {"line feed not written", 2, 0, 0, all, "\r\n", err::kTimeout, true},
      {"text write moves nothing", 1, 0, 0, all, "\r\n", err::kTimeout, false},
      {"text write fails at once", 1, 0, 1167, all, "\r\n", 1167, false},
      {"line-end echo short", 0, 0, 0, all, "\r", err::kTimeout, false},
  };
  for (const LineFault& c : cases) {
    LibraryFakes fakes;
    fakes.serial.Plays(LogsInAtOnce());
    fakes.environment.Set("ODU_SERIAL_PORT", "fake");
    testing::UsbUnit usb;
    ASSERT_EQ(usb.Open(nullptr, "pw"), 0u) << c.name;
    testing::FakePeer& unit = fakes.serial.peer();
    unit.otherwise.clear();
    if (c.failWrite > 0)
      fakes.calls.FailOnce(testing::Call::kSerialWrite, c.failWrite,
                           c.writeResult, c.moves);
    unit.echoLimit = c.echoLimit;
    unit.lineEndEcho = c.lineEndEcho;

    EXPECT_EQ(usb.SendLine("PASSWORD newpw"), c.result) << c.name;
    unit.lineEndEcho = "\r\n";
    unit.echoLimit = all;
    const std::string sent = unit.received;
    if (c.broken) {
      EXPECT_EQ(usb.SendLine("STATUS"), c.result) << c.name;
      uint8_t byte = 0;
      unit.pending = "x";
      EXPECT_EQ(usb.ReadByte(&byte), c.result) << c.name;
      EXPECT_EQ(usb.Close(), 0u);
      EXPECT_EQ(unit.received, sent) << c.name << ": wrote after the break";
    } else {
      EXPECT_EQ(usb.SendLine("STATUS"), 0u) << c.name;
      EXPECT_EQ(usb.Close(), 0u);
      EXPECT_EQ(unit.received.substr(sent.size()), "STATUS\nLOGOUT\n")
          << c.name;
    }
    EXPECT_FALSE(usb.HasPort()) << c.name;
  }
}

// The link reads what the port holds at once; what lies past the line read
// goes with the port's own unread bytes when the next line goes out.
TEST(UsbLine, BytesReadAheadGoWithTheNextLine) {
  LibraryFakes fakes;
  fakes.serial.Plays(LogsInAtOnce());
  fakes.environment.Set("ODU_SERIAL_PORT", "fake");
  testing::UsbUnit usb;
  ASSERT_EQ(usb.Open(nullptr, "pw"), 0u);
  testing::FakePeer& unit = fakes.serial.peer();
  unit.pending = "reply\r\nstale\r\n";
  unit.otherwise = "fresh\r\n";
  std::string line;
  ASSERT_EQ(usb.ReadLine(&line), 0u);
  EXPECT_EQ(line, "reply");
  ASSERT_EQ(usb.SendLine("STATUS"), 0u);
  ASSERT_EQ(usb.ReadLine(&line), 0u);
  EXPECT_EQ(line, "fresh");
}

}  // namespace
}  // namespace rv4410
