// Open, the login dialogue and Close against scripted peers on loopback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/library_services.h"
#include "common/loopback_peer.h"
#include "common/test_connections.h"
#include "common/test_constants.h"
#include "connection/odu_net.h"

namespace rv4410 {
namespace {

using test_constants::kUnitPassword;
using testing::LoopbackPeer;
using P = LoopbackPeer;
using Script = std::vector<LoopbackPeer::Step>;

Script Join(std::initializer_list<Script> parts) {
  Script all;
  for (const Script& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A unit up to its password prompt.
Script UpToPassword(const std::string& prompt = "PASSWORD\t: ") {
  return {P::Send("RV4410 console\r\nmolva login: "), P::Await("odu\n"),
          P::Send("odu\r\n" + prompt)};
}

// The password arrives and is echoed.
Script PasswordEchoed() {
  return {P::Await(kUnitPassword + std::string("\n")),
          P::Send(kUnitPassword + std::string("\r\n"))};
}

Script LoggedOut() { return {P::Await("LOGOUT\n"), P::Send("LOGOUT\r\n")}; }

Script Lines(int count, const std::string& text) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text + "\r\n";
  return {P::Send(all)};
}

struct Dialogue {
  const char* what;
  Script unit;
  Result result;
  std::string peerReceived;  // everything the unit got, in order
};

TEST(NetLogin, FollowsTheDialogue) {
  // A failed login waits this long for the unit's echo of "LOGOUT".
  testing::LibraryFakes fakes;
  fakes.environment.Set("ODU_TIMEOUT_MS", "300");
  const std::string dialogue =
      "odu\n" + std::string(kUnitPassword) + "\nLOGOUT\n";
  const Dialogue cases[] = {
      {"negotiation in the first line, empty line after the password",
       Join({{P::Send("\xff\xfd\x18\xff\xfb\x01\xff\xfb\x03 banner\r\n"
                      "molva login: "),
              P::Await("odu\n"), P::Send("odu\r\nPASSWORD\t: ")},
             PasswordEchoed(),
             {P::Send("\r\nODU> ")},
             LoggedOut()}),
       0, "\xff\xfb\x18" + dialogue},
      {"prompts in other case, password prompt without its first letter",
       Join({{P::Send("\r\nMOLVA LOGIN: "), P::Await("odu\n"),
              P::Send("odu\r\nassword\t: ")},
             PasswordEchoed(),
             {P::Send("Welcome\r\nodu> ")},
             LoggedOut()}),
       0, dialogue},
      {"login prompt as the third line",
       {P::Send("banner\r\nmore\r\nmolva login: "), P::Await("LOGOUT\n")},
       err::kServiceDisabled,
       "LOGOUT\n"},
      {"password prompt of another form",
       Join({UpToPassword("Password: "), {P::Await("LOGOUT\n")}}),
       err::kServiceDisabled, "odu\nLOGOUT\n"},
      {"wrong password",
       Join({UpToPassword(),
             PasswordEchoed(),
             {P::Send("Incorrect Password. Please try again\r\n")},
             LoggedOut()}),
       err::kInvalidPassword, dialogue},
      {"console prompt as the last line of the budget",
       Join({UpToPassword(),
             PasswordEchoed(),
             Lines(16, "motd"),
             {P::Send("ODU> ")},
             LoggedOut()}),
       0, dialogue},
      {"console prompt beyond the budget",
       Join({UpToPassword(),
             PasswordEchoed(),
             Lines(17, "motd"),
             {P::Send("ODU> ")},
             LoggedOut()}),
       err::kServiceDisabled, dialogue},
      {"console prompt right after the password is not looked at",
       Join({UpToPassword(),
             PasswordEchoed(),
             {P::Send("ODU> ")},
             {P::Await("LOGOUT\n")}}),
       err::kTimeout, dialogue},
      {"unit hangs up mid-dialogue",
       {P::Send("banner\r\nmolva login: "), P::Await("odu\n"), P::HangUp()},
       err::kGracefulDisconnect,
       "odu\n"},
      {"silent unit", {P::Await("LOGOUT\n")}, err::kTimeout, "LOGOUT\n"},
  };
  for (const Dialogue& c : cases) {
    LoopbackPeer peer(c.unit);
    fakes.environment.Set("ODU_TELNET_PORT", std::to_string(peer.port()));
    {
      testing::NetUnit unit;
      Result r = unit.Open("127.0.0.1", kUnitPassword);
      EXPECT_EQ(r, c.result) << c.what;
      if (r == 0) {
        EXPECT_EQ(unit.Close(), 0u) << c.what;
      }
      EXPECT_FALSE(unit.link().IsOpen()) << c.what;
    }
    EXPECT_EQ(peer.Received(), c.peerReceived) << c.what;
    EXPECT_EQ(peer.MissedAwait(), "") << c.what;
  }
}

TEST(NetClose, SucceedsOnAUnitThatHasAlreadyHungUp) {
  LoopbackPeer peer(Join(
      {UpToPassword(), PasswordEchoed(), {P::Send("\r\nODU> "), P::HangUp()}}));
  testing::LibraryFakes fakes;
  fakes.environment.Set("ODU_TELNET_PORT", std::to_string(peer.port()));
  testing::NetUnit unit;
  ASSERT_EQ(unit.Open("127.0.0.1", kUnitPassword), 0u);
  peer.Received();  // the peer has closed
  EXPECT_EQ(unit.Close(), 0u);
  EXPECT_FALSE(unit.link().IsOpen());
}

}  // namespace
}  // namespace rv4410
