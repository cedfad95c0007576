// The unit's Telnet console as raw bytes: the login dialogue the library
// depends on line by line, the echo, and clients side by side.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "common/raw_console.h"
#include "common/sim_fixture.h"
#include "common/test_constants.h"

namespace odusim {
namespace {

using test_constants::kUnitPassword;

using testing::RawConsole;

const std::string kIac = "\xff";

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

struct BannerCase {
  const char* name;
  int storm;
};

void PrintTo(const BannerCase& c, std::ostream* os) { *os << c.name; }

class TelnetBanner : public ::testing::TestWithParam<BannerCase> {};

// The library throws away exactly one line and then needs the login prompt:
// every negotiation byte must come before the banner's CR LF.
TEST_P(TelnetBanner, NegotiatesBeforeTheOneLineAheadOfTheLoginPrompt) {
  Options options;
  options.faults.telnetStormBeforeBanner = GetParam().storm;
  auto sim = testing::StartSim(options);
  ASSERT_NE(sim, nullptr);
  auto c = RawConsole::Tcp(sim->telnetPort());
  ASSERT_NE(c, nullptr);

  const std::string banner = c->ReadThrough("\r\n");
  const std::string next = c->ReadThrough("molva login: ");
  EXPECT_EQ(next, "molva login: ");
  for (const std::string& sequence : {
           kIac + "\xfd\x18",                      // DO TERMINAL-TYPE
           kIac + "\xfb\x01",                      // WILL ECHO
           kIac + "\xfb\x03",                      // WILL SUPPRESS-GO-AHEAD
           kIac + "\xfa\x18\x01" + kIac + "\xf0",  // TERMINAL-TYPE SEND
       })
    EXPECT_NE(banner.find(sequence), std::string::npos);
  EXPECT_EQ(banner.find_first_of("\r\n"), banner.size() - 2);
  size_t iacs = 0;
  for (char ch : banner) iacs += ch == '\xff';
  EXPECT_GE(iacs, 5u + static_cast<size_t>(GetParam().storm));
}

INSTANTIATE_TEST_SUITE_P(Storms, TelnetBanner,
                         ::testing::Values(BannerCase{"plain", 0},
                                           BannerCase{"storm", 300}),
                         [](const auto& info) { return info.param.name; });

class TelnetConsole : public testing::SimTest {};

// What goes in and what must come back, byte for byte, through a refused
// password and the accepted one. The client's Telnet answers ride along
// with the first line and are never echoed.
TEST_F(TelnetConsole, LoginDialogueTranscript) {
  auto c = RawConsole::Tcp(port());
  ASSERT_NE(c, nullptr);
  c->ReadThrough("molva login: ");
  const std::string answers = kIac + "\xfb\x18" + kIac + "\xfa\x18\x00" +
                              "ANSI" + kIac + "\xf0" + kIac + "\xfd\x01";
  const struct {
    std::string send;
    std::string expect;
  } steps[] = {
      {answers + "odu\n", "odu\r\nPASSWORD\t: "},
      {"wrong\n",
       "wrong\r\nIncorrect Password. Please try again\r\nmolva login: "},
      {"\n", "\r\nmolva login: "},
      {"odu\n", "odu\r\nPASSWORD\t: "},
      {"secret\n", "secret\r\n\r\nODU> "},
      {"\n", "\r\nODU> "},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(c->Send(step.send));
    EXPECT_EQ(c->ReadCount(step.expect.size()), step.expect)
        << "after sending " << step.send;
  }
}

// A wrong user name is asked for a password all the same and refused.
TEST_F(TelnetConsole, WrongUserIsRefusedLikeAWrongPassword) {
  auto c = RawConsole::Tcp(port());
  ASSERT_NE(c, nullptr);
  c->ReadThrough("molva login: ");
  c->Send("root\n");
  EXPECT_EQ(c->ReadThrough("PASSWORD\t: "), "root\r\nPASSWORD\t: ");
  c->Send(std::string(kUnitPassword) + "\n");
  EXPECT_EQ(c->ReadThrough("molva login: "),
            "secret\r\nIncorrect Password. Please try again\r\n"
            "molva login: ");
}

// The library reads the echo with one receive; it must arrive whole, with
// CR LF for the line feed, before any of the reply.
TEST_F(TelnetConsole, EchoesEachLineInOneWriteBeforeTheReply) {
  auto c = RawConsole::Tcp(port());
  ASSERT_NE(c, nullptr);
  c->Login(kUnitPassword);
  for (const std::string line :
       {"STATUS", "APM 15", "PERIOD 60", "NO SUCH COMMAND", "APB 100"}) {
    ASSERT_TRUE(c->Send(line + "\n"));
    const std::string first = c->ReadOnce();
    EXPECT_EQ(first.substr(0, line.size() + 2), line + "\r\n");
    if (first.size() < 5 || first.compare(first.size() - 5, 5, "ODU> ") != 0)
      c->ReadThrough("ODU> ");
  }
}

// Telnet clients end lines with CR LF or CR NUL; either is one line.
TEST_F(TelnetConsole, TakesCrLfAndCrNulAsOneLineEnd) {
  auto c = RawConsole::Tcp(port());
  ASSERT_NE(c, nullptr);
  c->Login(kUnitPassword);
  c->Send("APM 15\r\n");
  EXPECT_EQ(c->ReadThrough("ODU> "), "APM 15\r\n15: 00000005\r\nODU> ");
  c->Send(std::string("APM 16\r\0", 8));
  EXPECT_EQ(c->ReadThrough("ODU> "), "APM 16\r\n16: 00000007\r\nODU> ");
}

TEST_F(TelnetConsole, LogoutAndRebootEndTheSession) {
  for (const char* command : {"LOGOUT", "REBOOT"}) {
    auto c = RawConsole::Tcp(port());
    ASSERT_NE(c, nullptr);
    c->Login(kUnitPassword);
    c->Send(std::string(command) + "\n");
    EXPECT_EQ(c->ReadThrough("\r\n"), std::string(command) + "\r\n");
    EXPECT_TRUE(c->Closed()) << command;
  }
}

// Each client has its own console on the one unit: one logs in while the
// others sit at different points of the dialogue, and what one sets the
// others read.
TEST_F(TelnetConsole, ClientsHaveTheirOwnConsolesOnOneUnit) {
  constexpr int kClients = 12;
  std::vector<std::unique_ptr<RawConsole>> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(RawConsole::Tcp(port()));
    ASSERT_NE(clients.back(), nullptr);
  }
  for (auto& c : clients) c->ReadThrough("molva login: ");
  for (auto& c : clients) c->Send("odu\n");
  for (auto& c : clients) c->ReadThrough("PASSWORD\t: ");
  // The odd ones give a wrong password and stay outside.
  for (int i = 0; i < kClients; ++i)
    clients[i]->Send(i % 2 ? "nope\n" : "secret\n");
  for (int i = 0; i < kClients; ++i)
    EXPECT_EQ(
        clients[i]->ReadThrough(i % 2 ? "molva login: " : "ODU> ").find("<<no"),
        std::string::npos)
        << "client " << i;

  // Client i writes word 0x120 + i / 2; the next logged-in client reads it.
  for (int i = 0; i < kClients; i += 2)
    EXPECT_EQ(clients[i]->Command("APM " + Hex(0x120 + i / 2) + ", " +
                                  Hex(0xabc0 + i)),
              "ODU> ");
  for (int i = 0; i < kClients; i += 2)
    EXPECT_EQ(clients[(i + 2) % kClients]->Command("APM " + Hex(0x120 + i / 2)),
              Hex(0x120 + i / 2) + ": 0000" + Hex(0xabc0 + i) + "\r\nODU> ");
  clients[1]->Send("STATUS\n");
  EXPECT_EQ(clients[1]->ReadThrough("PASSWORD\t: "), "STATUS\r\nPASSWORD\t: ")
      << "a refused client is still at the login";
  EXPECT_EQ(sim().acceptedConnections(), static_cast<uint64_t>(kClients));
}

}  // namespace
}  // namespace odusim
