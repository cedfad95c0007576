// Each fault as the library's reliability tests count on it: the wrong
// bytes in the right place, and the unit well again once the fault's
// budget is spent.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/raw_console.h"
#include "common/sim_fixture.h"
#include "common/test_constants.h"

namespace odusim {
namespace {

using test_constants::kUnitPassword;

using testing::RawConsole;

// The bytes argument is a set of single characters, not a sequence. It is a std::string so that a
// NUL can belong to the set, provided the caller builds it with an explicit length.
bool HasAny(const std::string& text, const std::string& bytes) {
  return text.find_first_of(bytes) != std::string::npos;
}

// Looks for the two-character pairs only: a lone ":" or a lone blank passes, as in "a:b c".
bool HasLinePair(const std::string& text) {
  for (const char* pair : {": ", "> ", "# "})
    if (text.find(pair) != std::string::npos) return true;
  return false;
}

// The ring slot at the end of each record line of a LOG reply.
std::vector<std::string> Slots(const std::string& reply) {
  std::vector<std::string> slots;
  // Each round starts two past the last line end, over its "\r\n". What follows the last line end,
  // the "ODU> " prompt, is never taken for a record.
  for (size_t at = 0, end; (end = reply.find("\r\n", at)) != std::string::npos;
       at = end + 2) {
    const std::string line = reply.substr(at, end - at);
    // For a line without a blank, rfind gives npos and npos + 1 wraps to 0, so the whole line
    // lands in the list and the comparison shows it.
    slots.push_back(line.substr(line.rfind(' ') + 1));
  }
  return slots;
}

// "set" runs before the unit starts, since the faults are part of its options. "check" takes over
// at the first prompt after login.
struct FaultCase {
  const char* name;
  std::function<void(Faults&)> set;
  std::function<void(RawConsole&)> check;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class UnitFault : public ::testing::TestWithParam<FaultCase> {};

// The login waits for the unit's own prompts and never for an echo, so the same steps serve the
// NoEcho case.
TEST_P(UnitFault, MisbehavesAsDescribed) {
  Options options;
  GetParam().set(options.faults);
  auto sim = testing::StartSim(options);
  ASSERT_NE(sim, nullptr);
  auto c = RawConsole::Tcp(sim->telnetPort());
  ASSERT_NE(c, nullptr);
  c->ReadThrough("molva login: ");
  c->Send("odu\n");
  c->ReadThrough("PASSWORD\t: ");
  c->Send(std::string(kUnitPassword) + "\n");
  c->ReadThrough("ODU> ");
  GetParam().check(*c);
}

// The length is spelled out because the NUL would otherwise end the literal after "\r\n". Change
// the 6 along with the bytes.
const std::string kStormBytes = std::string("\r\n\0 :!", 6);

INSTANTIATE_TEST_SUITE_P(
    Faults, UnitFault,
    ::testing::Values(
        FaultCase{"OutOfOrderLog", [](Faults& f) { f.outOfOrderLog = 1; },
                  [](RawConsole& c) {
                    // The second line claims the first line's slot, once.
                    EXPECT_EQ(Slots(c.Command("LOG 5, 3")),
                              (std::vector<std::string>{"5", "5", "7"}));
                    // The budget of 1 went on the first LOG, so the same command now gets its
                    // slots in order.
                    EXPECT_EQ(Slots(c.Command("LOG 5, 3")),
                              (std::vector<std::string>{"5", "6", "7"}));
                  }},
        FaultCase{"NoEcho", [](Faults& f) { f.noEcho = true; },
                  [](RawConsole& c) {
                    // Sent by hand and compared from the first byte, so that an echo ahead of
                    // "15:" would fail the match.
                    c.Send("APM 15\n");
                    EXPECT_EQ(c.ReadThrough("ODU> "), "15: 00000005\r\nODU> ");
                  }},
        FaultCase{"CutMidReply", [](Faults& f) { f.cutMidReply = true; },
                  [](RawConsole& c) {
                    c.Send("STATUS\n");
                    const std::string got = c.ReadThrough("ODU> ");
                    EXPECT_NE(got.find("Model\t\t: "), std::string::npos);
                    // ReadThrough leaves a "<<no" mark in its result when the awaited text does
                    // not come; here that mark is the wanted outcome.
                    EXPECT_NE(got.find("<<no"), std::string::npos)
                        << "no prompt after a cut reply";
                    EXPECT_TRUE(c.Closed());
                  }},
        FaultCase{"Garbage",
                  [](Faults& f) {
                    f.garbage = 1;
                    f.garbageBytes = 4096;
                  },
                  [](RawConsole& c) {
                    c.Send("APM 15\n");
                    // Read by count, as the garbage holds no prompt to read up to: 8 bytes of echo
                    // and 4096 of garbage make 4104.
                    const std::string junk =
                        c.ReadCount(std::string("APM 15\r\n").size() + 4096);
                    ASSERT_EQ(junk.substr(0, 8), "APM 15\r\n");
                    const std::string body = junk.substr(8);
                    EXPECT_EQ(body.size(), 4096u);
                    EXPECT_FALSE(HasAny(body, std::string("\r\n\0!\xff", 5)));
                    EXPECT_EQ(body.find("ODU> "), std::string::npos);
                    // One garbled reply was the whole budget, so this one is right again.
                    EXPECT_EQ(c.Command("APM 15"), "15: 00000005\r\nODU> ");
                  }},
        FaultCase{"EndlessLine", [](Faults& f) { f.endlessLine = true; },
                  [](RawConsole& c) {
                    c.Send("APM 15\n");
                    ASSERT_EQ(c.ReadCount(8), "APM 15\r\n");
                    // The line has no end to wait for, so a sample of 256 KiB stands for it.
                    const std::string line = c.ReadCount(256 * 1024);
                    EXPECT_EQ(line.size(), 256u * 1024);
                    EXPECT_FALSE(HasAny(line, std::string("\r\n\0", 3)));
                    EXPECT_FALSE(HasLinePair(line));
                  }},
        FaultCase{"TelnetStormMidReply",
                  [](Faults& f) { f.telnetStormMidReply = 2; },
                  [](RawConsole& c) {
                    // Two whole lines of negotiation after the first line,
                    // or ahead of a prompt-only reply.
                    for (const auto& [command, first] :
                         {std::pair<const char*, std::string>{
                              "APM 15", "15: 00000005\r\n"},
                          {"PERIOD 60", ""}}) {
                      // The budget of 2 counts replies, not lines: each of the two commands uses
                      // up one and gets two storm lines.
                      const std::string reply = c.Command(command);
                      ASSERT_EQ(reply.substr(0, first.size()), first);
                      const std::string rest = reply.substr(first.size());
                      // Without any line end, end1 is npos and end1 + 2 wraps to 1; the second
                      // search then finds nothing either, so the one check on end2 covers both.
                      const size_t end1 = rest.find("\r\n");
                      const size_t end2 = rest.find("\r\n", end1 + 2);
                      ASSERT_NE(end2, std::string::npos) << rest;
                      EXPECT_EQ(rest.substr(end2 + 2), "ODU> ");
                      for (const std::string& storm :
                           {rest.substr(0, end1),
                            rest.substr(end1 + 2, end2 - end1 - 2)}) {
                        // 0xff is the byte that opens every telnet command. An empty storm line
                        // reads as NUL here and fails.
                        EXPECT_EQ(storm[0], '\xff');
                        EXPECT_FALSE(HasAny(storm, kStormBytes));
                      }
                    }
                    EXPECT_EQ(c.Command("APM 15"), "15: 00000005\r\nODU> ");
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace odusim
