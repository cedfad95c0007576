/*
 * Checks the commands that change or control a unit: the exact line each call sends, the result it
 * returns and the input it refuses. A ScriptedConnection plays the unit, handing out scripted
 * replies and keeping the lines sent, so a test can show that a refused call sent nothing. Most
 * calls are one line answered by the prompt. Reboot does not wait for an answer, and SetNtpServer
 * with an empty name becomes a series of reads and writes. The last test looks at the time bound
 * given to each read rather than at the text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/library_services.h"
#include "common/scripted_connection.h"

namespace rv4410 {
namespace {

using testing::ScriptedConnection;

uint32_t Address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  const uint8_t bytes[4] = {a, b, c, d};
  uint32_t network;
  std::memcpy(&network, bytes, 4);
  return network;
}

// One call and the lines it must send; what only names the case in a failure message.
struct CommandCase {
  const char* what;
  std::function<Result(COduNet&)> call;
  std::vector<std::string> sent;
};

// Each setting and control sends exactly these lines and takes the prompt
// as success.
TEST(SettingsAndControl, SendTheirCommandLines) {
  const OduIpSettings ip{Address(192, 168, 0, 10), Address(255, 255, 255, 0),
                         Address(192, 168, 0, 1), 1};
  // The largest 32-bit value in the last field shows that it is printed unsigned and not as -1.
  const OduIpSettings other{Address(10, 0, 0, 7), Address(255, 0, 0, 0),
                            Address(10, 255, 255, 254), 4294967295u};
  // Several rows pin the choice made for values outside the expected ones. Any nonzero mode tried
  // gives L, and fan values other than 0 and 2 give R. A password is trimmed at both ends but
  // keeps its inner space, and a blank one still sends the command word with its trailing space.
  const CommandCase cases[] = {
      {"ip",
       [&](COduNet& u) { return u.SetIpAddress(&ip); },
       {"SETIP 192.168.0.10, 255.255.255.0, 192.168.0.1, 1"}},
      {"ip2",
       [&](COduNet& u) { return u.SetIpAddress(&other); },
       {"SETIP 10.0.0.7, 255.0.0.0, 10.255.255.254, 4294967295"}},
      {"password",
       [](COduNet& u) { return u.SetPassword("  new pw\t\r\n"); },
       {"PASSWORD new pw"}},
      {"blank password",
       [](COduNet& u) { return u.SetPassword(" \t "); },
       {"PASSWORD "}},
      {"ntp",
       [](COduNet& u) { return u.SetNtpServer(" pool.example "); },
       {"NTP pool.example"}},
      {"period",
       [](COduNet& u) { return u.SetPeriod(4294967295u); },
       {"PERIOD 4294967295"}},
      {"period 0", [](COduNet& u) { return u.SetPeriod(0); }, {"PERIOD 0"}},
      {"mode 7", [](COduNet& u) { return u.SetMode(7); }, {"MODE L"}},
      {"mode -1", [](COduNet& u) { return u.SetMode(-1); }, {"MODE L"}},
      {"mode 0", [](COduNet& u) { return u.SetMode(0); }, {"MODE S"}},
      {"pfail 1", [](COduNet& u) { return u.SetPfail(1); }, {"PFAIL C"}},
      {"pfail 0", [](COduNet& u) { return u.SetPfail(0); }, {"PFAIL H"}},
      {"fan 0", [](COduNet& u) { return u.SetFanCtrl(0); }, {"FAN H"}},
      {"fan 1", [](COduNet& u) { return u.SetFanCtrl(1); }, {"FAN R"}},
      {"fan 2", [](COduNet& u) { return u.SetFanCtrl(2); }, {"FAN A"}},
      {"fan 3", [](COduNet& u) { return u.SetFanCtrl(3); }, {"FAN R"}},
      {"fan -1", [](COduNet& u) { return u.SetFanCtrl(-1); }, {"FAN R"}},
      {"time",
       [](COduNet& u) { return u.SetTime(1709622489); },
       {"Date 2024.03.05, 07:08:09"}},
      {"time 0",
       [](COduNet& u) { return u.SetTime(0); },
       {"Date 1970.01.01, 00:00:00"}},
      {"time max",
       [](COduNet& u) { return u.SetTime(INT32_MAX); },
       {"Date 2038.01.19, 03:14:07"}},
      {"leap day",
       [](COduNet& u) { return u.SetTime(951782400); },
       {"Date 2000.02.29, 00:00:00"}},
      {"start now", [](COduNet& u) { return u.Start(1); }, {"START Now"}},
      {"start -1", [](COduNet& u) { return u.Start(-1); }, {"START Now"}},
      {"stop", [](COduNet& u) { return u.Stop(); }, {"STOP"}},
      {"factory", [](COduNet& u) { return u.Factory(); }, {"FACTORY"}},
      {"reset", [](COduNet& u) { return u.Reset(); }, {"RESET"}},
      {"save", [](COduNet& u) { return u.SaveToFlash(); }, {"FBACKUP"}},
      {"restore", [](COduNet& u) { return u.RestorFromFlash(); }, {"FRESTORE"}},
  };
  for (const CommandCase& c : cases) {
    // A new connection for each case, so that sent holds the lines of this call alone.
    ScriptedConnection unit({"ODU> "});
    EXPECT_EQ(c.call(unit), 0u) << c.what;
    EXPECT_EQ(unit.sent, c.sent) << c.what;
    // The prompt must be consumed by the call. Left in the link, it would be taken as the answer
    // to the next command.
    EXPECT_EQ(unit.Unread(), "") << c.what;
  }
}

// The same failures are run through a setting and a flash command, since both must hand back the
// code of the exchange unchanged. A failSendAt of -1 lets the sends succeed; 0 makes the first one
// fail with 10054.
TEST(SettingsAndControl, ReturnTheFailureOfTheExchange) {
  struct Case {
    const char* reply;
    int failSendAt;
    Result result;
  };
  const Case cases[] = {
      {"! 1: bad command\r\nODU> ", -1, err::kBadCommand},
      {"! 3: range\r\nODU> ", -1, err::kInvalidData},
      {"", -1, err::kTimeout},
      {"ODU> ", 0, 10054},
  };
  for (const Case& c : cases) {
    ScriptedConnection unit({c.reply});
    unit.failSendAt = c.failSendAt;
    EXPECT_EQ(unit.SetPeriod(60), c.result) << c.reply;
    ScriptedConnection control({c.reply});
    control.failSendAt = c.failSendAt;
    EXPECT_EQ(control.SaveToFlash(), c.result) << c.reply;
  }
}

// Reading a reply here would end in a timeout, as the empty reply does in the test above, so
// success proves that nothing is awaited. A failed send is still reported.
TEST(Reboot, ReturnsOnceTheLineIsSent) {
  ScriptedConnection unit;  // the unit never answers
  EXPECT_EQ(unit.Reboot(), 0u);
  EXPECT_EQ(unit.sent, std::vector<std::string>{"REBOOT"});
  ScriptedConnection failing;
  failing.failSendAt = 0;
  EXPECT_EQ(failing.Reboot(), 10054u);
}

// Texts that the unit would store but that break the console later (a line
// end ends the command; ": ", "> " and "# " end STATUS reply lines early and
// can pose as a prompt), and texts too long for one console line.
TEST(SetPasswordAndNtpServer, RefuseUnsafeTextsBeforeSending) {
  for (const char* text : {"a\nSTATUS", "a\rb", "pw: x", "ODU> x", "root# x"}) {
    ScriptedConnection unit({"ODU> "});
    EXPECT_EQ(unit.SetPassword(text), err::kInvalidParameter) << text;
    EXPECT_EQ(unit.SetNtpServer(text), err::kInvalidParameter) << text;
    // Checked after both setters, so it covers the two refusals at once; the prompt in the script
    // stays unused.
    EXPECT_TRUE(unit.sent.empty()) << text;
  }
  // Pairs only: the characters alone are harmless.
  for (const char* text : {"a:b>c#d", "x:"}) {
    ScriptedConnection unit({"ODU> ", "ODU> "});
    EXPECT_EQ(unit.SetPassword(text), 0u) << text;
    EXPECT_EQ(unit.SetNtpServer(text), 0u) << text;
  }
}

// The limit is on the whole command line, so the longest text depends on the command word: 245
// characters for a password and 250 for a server name.
TEST(SetPasswordAndNtpServer, RefuseACommandLineLongerThan254) {
  using Setter = Result (COduNet::*)(const char*);
  const std::pair<Setter, size_t> cases[] = {
      {&COduNet::SetPassword, 254 - 9},   // "PASSWORD " + text
      {&COduNet::SetNtpServer, 254 - 4},  // "NTP " + text
  };
  for (const auto& [set, longest] : cases) {
    ScriptedConnection unit({"ODU> ", "ODU> "});
    const std::string fits(longest, 'x');
    EXPECT_EQ((unit.*set)(fits.c_str()), 0u);
    // One character more makes a line of 255. It is refused before sending, which is why sent
    // still holds a single line afterwards.
    EXPECT_EQ((unit.*set)((fits + "x").c_str()), err::kInvalidParameter);
    ASSERT_EQ(unit.sent.size(), 1u);
    EXPECT_EQ(unit.sent[0].size(), 254u);
  }
}

// An empty name writes zero to word 15 and the sum of both words to word 16. 5 and 7 give
// 0000000c; ffffffff and 2 wrap around in 32 bits to 00000001. Both words are read before either
// is written, and the first failure ends the series, so a refused write of word 15 leaves word 16
// unwritten.
TEST(SetNtpServer, FoldsTheWordsWhenTheNameIsEmpty) {
  struct Case {
    std::vector<std::string> replies;
    Result result;
    std::vector<std::string> sent;
  };
  const char* prompt = "ODU> ";
  const Case cases[] = {
      {{"15: 00000005\r\nODU> ", "16: 00000007\r\nODU> ", prompt, prompt},
       0,
       {"APM 15", "APM 16", "APM 15, 00000000", "APM 16, 0000000c"}},
      {{"15: ffffffff\r\nODU> ", "16: 00000002\r\nODU> ", prompt, prompt},
       0,
       {"APM 15", "APM 16", "APM 15, 00000000", "APM 16, 00000001"}},
      // No value in a reply: nothing is written that was not read.
      {{"ODU> ", "16: 00000002\r\nODU> ", prompt, prompt},
       err::kInvalidData,
       {"APM 15"}},
      {{"Word 15: 00000005\r\nODU> ", "16: 00000007\r\nODU> ", prompt, prompt},
       0,
       {"APM 15", "APM 16", "APM 15, 00000000", "APM 16, 0000000c"}},
      // A refused read stops before anything is written.
      {{"! 1: bad command\r\nODU> "}, err::kBadCommand, {"APM 15"}},
      {{"15: 00000005\r\nODU> ", "16: 00000007\r\nODU> ",
        "! 3: locked\r\nODU> "},
       err::kInvalidData,
       {"APM 15", "APM 16", "APM 15, 00000000"}},
  };
  for (const Case& c : cases) {
    // A name of white space must take the same path as an empty one, so trimming has to come
    // before the test for emptiness.
    for (const char* name : {"", " \t\r\n "}) {
      ScriptedConnection unit(c.replies);
      EXPECT_EQ(unit.SetNtpServer(name), c.result);
      EXPECT_EQ(unit.sent, c.sent);
    }
  }
}

// Zero is the earliest time accepted, as the table of command lines shows. Both ends of the
// negative range are tried, and neither may reach the unit.
TEST(SetTime, RefusesTimesBefore1970) {
  for (int32_t time : {-1, INT32_MIN}) {
    ScriptedConnection unit({"ODU> "});
    EXPECT_EQ(unit.SetTime(time), err::kInvalidParameter) << time;
    EXPECT_TRUE(unit.sent.empty());
  }
}

// An argument of 0 sends the offset in seconds with the sign the clock reports, so -32400 is not
// turned round; nonzero arguments send Now instead.
TEST(Start, SendsTheHostsStandardTimeOffsetWhenNotNow) {
  const std::pair<long, const char*> cases[] = {
      {18000, "START 18000"}, {-32400, "START -32400"}, {0, "START 0"}};
  for (const auto& [offset, command] : cases) {
    // The fakes must be in place before Start is called, because the offset is read from the
    // library's clock during the call.
    testing::LibraryFakes fakes;
    fakes.clock.SetZoneOffset(offset);
    ScriptedConnection unit({"ODU> "});
    EXPECT_EQ(unit.Start(0), 0u);
    EXPECT_EQ(unit.sent, std::vector<std::string>{command});
  }
}

TEST(LongOperations, WaitWithTheLongBound) {
  // The scripted link records the bound each read was given.
  using BoundProbe = ScriptedConnection;
  const std::function<Result(COduNet&)> longOnes[] = {
      [](COduNet& u) { return u.Factory(); },
      [](COduNet& u) { return u.Reset(); },
      [](COduNet& u) { return u.SaveToFlash(); },
      [](COduNet& u) { return u.RestorFromFlash(); },
  };
  for (const auto& call : longOnes) {
    BoundProbe unit({"ODU> "});
    ASSERT_EQ(call(unit), 0u);
    // Without this check the loop below would pass for a call that never read anything.
    ASSERT_FALSE(unit.bounds.empty());
    for (int bound : unit.bounds)
      EXPECT_EQ(bound, unit.settings().longTimeoutMs);
    // The ordinary bound is back for the next command.
    unit.bounds.clear();
    // The one scripted reply is used up by now, so the prompt that Stop waits for is added to the
    // input by hand. The bounds were cleared first, so only the reads of Stop are compared.
    unit.input += "ODU> ";
    ASSERT_EQ(unit.Stop(), 0u);
    for (int bound : unit.bounds) EXPECT_EQ(bound, unit.settings().timeoutMs);
  }
}

}  // namespace
}  // namespace rv4410
