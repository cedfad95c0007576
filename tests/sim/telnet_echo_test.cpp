// The simulated unit's Telnet console as a client's bytes meet it: the
// library, which answers none of the unit's offers, keeps the whole-line
// echo; a person's client that takes ECHO and SUPPRESS-GO-AHEAD gets each
// character as it types, rub-outs and a hidden password. Every case ends
// with Are-You-There, so that a stray byte anywhere shows as a mismatch.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/raw_console.h"
#include "common/sim_fixture.h"
#include "common/test_constants.h"
#include "sim/console.h"

namespace odusim {
namespace {

using testing::RawConsole;

const std::string kIac = "\xff";
const std::string kWillEcho = kIac + "\xfb\x01";
const std::string kWontEcho = kIac + "\xfc\x01";
const std::string kDoEcho = kIac + "\xfd\x01";
const std::string kDontEcho = kIac + "\xfe\x01";
const std::string kDoSga = kIac + "\xfd\x03";
const std::string kDontSga = kIac + "\xfe\x03";
const std::string kWontSga = kIac + "\xfc\x03";
const std::string kWillTtype = kIac + "\xfb\x18";
const std::string kWontTtype = kIac + "\xfc\x18";
const std::string kTtypeIsAnsi =
    kIac + "\xfa\x18" + std::string(1, '\0') + "ANSI" + kIac + "\xf0";
const std::string kAyt = kIac + "\xf6";
const std::string kYes = "\r\n[yes]\r\n";
const std::string kRub = "\b \b";
const std::string kCrNul("\r\0", 2);
const std::string kPassword = test_constants::kUnitPassword;
// What a person's client answers to the unit's opening offers.
const std::string kCharacterMode = kDoEcho + kDoSga + kWillTtype;

struct Step {
  std::string send;
  std::string expect;
};

struct EchoCase {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.name; }

class TelnetEcho : public testing::SimTest,
                   public ::testing::WithParamInterface<EchoCase> {};

TEST_P(TelnetEcho, AnswersByteForByte) {
  auto c = RawConsole::Tcp(port());
  ASSERT_NE(c, nullptr);
  const std::string greeting =
      OpeningNegotiation() + "Welcome to MOLVA\r\nmolva login: ";
  ASSERT_EQ(c->ReadCount(greeting.size()), greeting);
  std::vector<Step> steps = GetParam().steps;
  steps.push_back({kAyt, kYes});
  for (const Step& step : steps) {
    ASSERT_TRUE(c->Send(step.send));
    EXPECT_EQ(c->ReadCount(step.expect.size()), step.expect)
        << "after sending " << ::testing::PrintToString(step.send);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Exchanges, TelnetEcho,
    ::testing::Values(
        // The library's answers to the opening and to a storm's offers and
        // withdrawals get nothing back, and its lines come back whole, a
        // rub-out as a byte of the line.
        EchoCase{"LibraryKeepsTheLineEcho",
                 {{kWillTtype + kTtypeIsAnsi + kWontEcho + kDontSga + kWontSga +
                       kIac + "\xfe\x1f" + kIac + "\xfc\x1f",
                   ""},
                  {"odu\n", "odu\r\nPASSWORD\t: "},
                  {kPassword + "\n", kPassword + "\r\n\r\nODU> "},
                  {"ab\x7f\n", "ab\x7f\r\n! 1: unknown command\r\nODU> "}}},
        EchoCase{"PersonTypesCharacterByCharacter",
                 {{kCharacterMode, ""},
                  {"odx", "odx"},
                  {"\x7f", kRub},
                  {"u" + kCrNul, "u\r\nPASSWORD\t: "},
                  {"\b\b", ""},
                  {kPassword + "x\x7f" + kCrNul, "\r\n\r\nODU> "},
                  {"APX\b", "APX" + kRub},
                  {"M 15\r\n", "M 15\r\n15: 00000005\r\nODU> "},
                  {"junk\x15", "junk" + kRub + kRub + kRub + kRub},
                  {"\x7f", ""},
                  {kIac + kIac + "\x15", kIac + kIac + kRub},
                  {"\r\n", "\r\nODU> "}}},
        // The client's own editing commands, erase character and line.
        EchoCase{"PersonEditsWithTelnetCommands",
                 {{kCharacterMode, ""},
                  {"abc" + kIac + "\xf7", "abc" + kRub},
                  {kIac + "\xf8", kRub + kRub},
                  {"\r\n", "\r\nmolva login: "}}},
        // Character at a time needs both options; the echo alone keeps the
        // line echo.
        EchoCase{"EchoWithoutSuppressGoAheadKeepsTheLineEcho",
                 {{kDoEcho, ""}, {"odu\n", "odu\r\nPASSWORD\t: "}}},
        // A client that had the echo turns it off and echoes locally, then
        // takes it again.
        EchoCase{"ClientTurnsTheEchoOffAndOn",
                 {{kCharacterMode, ""},
                  {"od", "od"},
                  {kDontEcho, kWontEcho},
                  {"u\r\n", "PASSWORD\t: "},
                  {kDontEcho, ""},
                  {kDoEcho, kWillEcho},
                  {kPassword + "\r\n", "\r\n\r\nODU> "}}},
        // Refusing every offer, as Python's telnetlib does, is answered
        // for the echo and leaves the line echo on.
        EchoCase{"RefusedOffersKeepTheLineEcho",
                 {{kDontEcho + kDontSga + kWontTtype, kWontEcho},
                  {"odu\r\n", "odu\r\nPASSWORD\t: "}}},
        EchoCase{"ClientOffersAreRefused",
                 {{kIac + "\xfb\x1f", kIac + "\xfe\x1f"},  // NAWS
                  {kIac + "\xfb\x22", kIac + "\xfe\x22"},  // LINEMODE
                  {kIac + "\xfd\x06", kIac + "\xfc\x06"},  // DO TIMING-MARK
                  {kWillTtype + kDoSga + kDoSga, ""}}},
        // Are-You-There mid-line answers without touching the line.
        EchoCase{"AreYouThereLeavesTheLine",
                 {{"od" + kAyt, kYes}, {"u\n", "odu\r\nPASSWORD\t: "}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace odusim
