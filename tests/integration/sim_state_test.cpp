// The unit's state: what a command sets is what STATUS and the reads show
// afterwards, the clock drives the log, and the state file carries it all
// across a restart of the unit, in-process and as the odu-sim program.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/raw_console.h"
#include "common/sim_fixture.h"
#include "common/sim_program.h"
#include "common/test_constants.h"

namespace odusim {
namespace {

using test_constants::kUnitPassword;

using testing::RawConsole;

constexpr int64_t kClock = 1709622489;  // 2024-03-05 07:08:09 UTC

// A directory of the test's own, removed with everything in it.
struct TempDir {
  // mkdtemp replaces the X's inside the string's own buffer, so `path` gets the final name only on
  // success. On failure it stays empty, and tests must check for that before using it.
  TempDir() {
    std::string pattern = ::testing::TempDir() + "sim_state_XXXXXX";
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~TempDir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

// A file that cannot be opened gives an empty string, so a search in the result simply fails.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One case: `commands` run in order on a fresh unit, then `query` is sent once and its reply
// searched.
struct RoundTrip {
  std::vector<const char*> commands;
  const char* query;
  std::vector<const char*> shows;  // each a part of the query's reply
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing case. The check
// for empty is needed because front() on an empty vector is undefined.
void PrintTo(const RoundTrip& c, std::ostream* os) {
  *os << (c.commands.empty() ? "" : c.commands.front()) << " ... " << c.query;
}

class StateRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Every command must answer with the bare prompt, so an error text fails the case before the query
// is sent. The clock stands still, which lets cases expect times to the second.
TEST_P(StateRoundTrip, WhatACommandSetsTheReadsShow) {
  Options options;
  options.clock = [] { return kClock; };
  auto sim = testing::StartSim(options);
  ASSERT_NE(sim, nullptr);
  auto c = RawConsole::Tcp(sim->telnetPort());
  ASSERT_NE(c, nullptr);
  c->Login(kUnitPassword);
  for (const char* command : GetParam().commands)
    ASSERT_EQ(c->Command(command), "ODU> ") << command;
  const std::string reply = c->Command(GetParam().query);
  for (const char* part : GetParam().shows)
    EXPECT_NE(reply.find(part), std::string::npos)
        << GetParam().query << " should show " << part << ":\n"
        << reply;
}

// Several cases send a second command that undoes or replaces the first, so a setting that sticks
// at its first value is caught. Addresses are hexadecimal and count words: APM 121 shows up as the
// second word of the row that APB labels 120. In the backup cases the value set before FBACKUP
// must win: word 200 is 1 when saved, becomes 2, and reads 1 again after FRESTORE.
INSTANTIATE_TEST_SUITE_P(
    Commands, StateRoundTrip,
    ::testing::Values(
        RoundTrip{
            {"SETIP 10.1.2.3, 255.255.0.0, 10.1.0.1, 1"},
            "STATUS",
            {"IP Address\t\t: 10.1.2.3\r\n", "Subnet Mask\t\t: 255.255.0.0\r\n",
             "Default Gateway\t\t: 10.1.0.1\r\n", "DHCP\t\t: V"}},
        RoundTrip{{"SETIP 10.1.2.3, 255.255.0.0, 10.1.0.1, 1",
                   "SETIP 10.1.2.3, 255.255.0.0, 10.1.0.1, 0"},
                  "STATUS",
                  {"DHCP\t\t: I"}},
        RoundTrip{
            {"PASSWORD n3w-pass"}, "STATUS", {"Password\t\t: n3w-pass\r\n"}},
        RoundTrip{{"NTP time.example.org"},
                  "STATUS",
                  {"NTP Server\t\t: time.example.org\r\n"}},
        RoundTrip{{"PERIOD 30"}, "STATUS", {"Period\t\t: 30\r\n"}},
        RoundTrip{{"MODE S", "PFAIL H", "FAN H"},
                  "STATUS",
                  {"Mode\t\t: S", "Pfail\t\t: H", "Fan\t\t: H"}},
        RoundTrip{{"MODE S", "MODE L", "PFAIL H", "PFAIL C", "FAN R"},
                  "STATUS",
                  {"Mode\t\t: L", "Pfail\t\t: C", "Fan\t\t: R"}},
        RoundTrip{{"FAN H", "FAN A"}, "STATUS", {"Fan\t\t: A"}},
        RoundTrip{
            {"Date 2025.12.31, 23:59:58"},
            "STATUS",
            {"Date (GMT)\t\t: 2025.12.31\r\nTime (GMT)\t\t: 23:59:58\r\n"}},
        RoundTrip{
            {"Date 2025.12.31, 23:59:58"}, "MEASURE", {"2025-12-31 23:59:58 "}},
        // A full ring: the new record overwrites the oldest.
        RoundTrip{{"START Now"},
                  "STATUS",
                  {"Measurement\t\t: Started", "Count\t\t: 15000\r\n",
                   "Head\t\t: 1\r\n", "Tail\t\t: 1\r\n"}},
        RoundTrip{{"START Now"}, "LOG 0, 1", {"2024-03-05 07:08:09 "}},
        RoundTrip{
            {"START Now", "STOP"}, "STATUS", {"Measurement\t\t: Stopped"}},
        RoundTrip{{"RESET"},
                  "STATUS",
                  {"Count\t\t: 0\r\nHead\t\t: 0\r\nTail\t\t: 0\r\n"}},
        RoundTrip{{"APM 120, 41424344"}, "APM 120", {"120: 41424344\r\n"}},
        RoundTrip{{"APM 121, 41424344"},
                  "APB 100",
                  {"120: 00000000 41424344 00000000"}},
        RoundTrip{{"APM c2, 12345678", "FILLSRAMDEFAULT"},
                  "APM c2",
                  {"c2: c17a0000\r\n"}},
        RoundTrip{{"APM 200, 1", "FBACKUP", "APM 200, 2", "FRESTORE"},
                  "APM 200",
                  {"200: 00000001\r\n"}},
        RoundTrip{{"PERIOD 30", "FBACKUP", "PERIOD 45", "FRESTORE"},
                  "STATUS",
                  {"Period\t\t: 30\r\n"}},
        RoundTrip{{"PERIOD 30", "NTP x.example.org", "APM 300, 9", "FACTORY"},
                  "STATUS",
                  {"Period\t\t: 60\r\n", "NTP Server\t\t: pool.ntp.org\r\n"}},
        RoundTrip{
            {"APM 300, 9", "FACTORY"}, "APM 300", {"300: 00000000\r\n"}}));

// Records fall due on the unit's clock, one a period, into the slots after
// the head.
TEST(UnitClock, StartedUnitLogsOneRecordAPeriod) {
  // The clock function is copied around with the options, so it shares ownership of the counter.
  // The atomic lets the test move time while the unit reads it.
  auto now = std::make_shared<std::atomic<int64_t>>(kClock);
  Options options;
  // Ten records leave the ring with free slots, so new ones are appended and the tail stays at 0.
  options.records = 10;
  options.clock = [now] { return now->load(); };
  auto sim = testing::StartSim(options);
  ASSERT_NE(sim, nullptr);
  auto c = RawConsole::Tcp(sim->telnetPort());
  ASSERT_NE(c, nullptr);
  c->Login(kUnitPassword);
  ASSERT_EQ(c->Command("PERIOD 30"), "ODU> ");
  ASSERT_EQ(c->Command("START Now"), "ODU> ");
  *now += 95;
  // START logs one record at once, and 95 seconds at a period of 30 make three more due, at 30, 60
  // and 90. That is 10 + 4 = 14 for both count and head.
  const std::string status = c->Command("STATUS");
  EXPECT_NE(status.find("Count\t\t: 14\r\nHead\t\t: 14\r\nTail\t\t: 0\r\n"),
            std::string::npos)
      << status;
  // The next record is due 120 seconds after the start, 95 of which have passed.
  EXPECT_NE(status.find("Next\t\t: 25\r\n"), std::string::npos) << status;
  // The new records fill slots 10 to 13. Each must carry the time it fell due, not the time at
  // which the clock jumped.
  const std::string log = c->Command("LOG 10, 4");
  for (const char* line : {"2024-03-05 07:08:09 ", "2024-03-05 07:08:39 ",
                           "2024-03-05 07:09:09 ", "2024-03-05 07:09:39 "})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST(UnitSeed, SameSeedSameRingOtherSeedOtherRing) {
  // Each call starts a unit of its own, so equal results can come only from the seed. No clock is
  // set here, and STATUS also reports the time, so just its first 80 characters are compared.
  auto ring = [](uint32_t seed) {
    Options options;
    options.seed = seed;
    auto sim = testing::StartSim(options);
    auto c = RawConsole::Tcp(sim->telnetPort());
    c->Login(kUnitPassword);
    return c->Command("LOG 100, 20") + c->Command("STATUS").substr(0, 80);
  };
  EXPECT_EQ(ring(7), ring(7));
  EXPECT_NE(ring(7), ring(8));
}

TEST(ConsolePassword, ANewPasswordIsTheOneTheLoginTakes) {
  auto sim = testing::StartSim();
  ASSERT_NE(sim, nullptr);
  auto admin = RawConsole::Tcp(sim->telnetPort());
  admin->Login(kUnitPassword);
  ASSERT_EQ(admin->Command("PASSWORD n3w"), "ODU> ");
  // The old password is tried first, each attempt on a new connection, while the session that made
  // the change stays open.
  for (const auto& [password, answer] :
       std::vector<std::pair<std::string, std::string>>{
           {kUnitPassword,
            "Incorrect Password. Please try again\r\nmolva login: "},
           {"n3w", "\r\nODU> "}}) {
    auto c = RawConsole::Tcp(sim->telnetPort());
    c->ReadThrough("molva login: ");
    c->Send("odu\n");
    c->ReadThrough("PASSWORD\t: ");
    c->Send(password + "\n");
    // The count covers the echoed password, its CR LF and the answer: for "n3w" that is 3 + 2 + 7
    // = 12 bytes.
    EXPECT_EQ(c->ReadCount(password.size() + 2 + answer.size()),
              password + "\r\n" + answer);
  }
}

// What one run changed, the next run starts with; the options of the next
// run do not override the file.
TEST(StateFile, SurvivesARestart) {
  // Declared before the simulators so that it is destroyed after them, when nothing uses the state
  // file any more.
  const TempDir temp;
  const std::string& dir = temp.path;
  ASSERT_FALSE(dir.empty());
  Options options;
  options.statePath = dir + "/unit.json";
  options.clock = [] { return kClock; };
  std::string log, status;
  {
    // The inner scope ends the first unit before the second one opens the same state file.
    auto sim = testing::StartSim(options);
    ASSERT_NE(sim, nullptr);
    auto c = RawConsole::Tcp(sim->telnetPort());
    c->Login(kUnitPassword);
    // The order matters: word 300 is set before FBACKUP and word 301 after it, so the flash copy
    // differs from the live memory. STOP keeps further records from changing the log that is
    // compared later.
    for (const char* command :
         {"PERIOD 45", "MODE S", "FAN R", "NTP time.example.org",
          "SETIP 10.0.0.7, 255.0.0.0, 10.0.0.1, 1", "APM 300, 0badf00d",
          "Date 2025.06.01, 12:00:00", "START Now", "STOP", "FBACKUP",
          "APM 301, 1", "PASSWORD kept"})
      ASSERT_EQ(c->Command(command), "ODU> ") << command;
    log = c->Command("LOG 14990, 20");
    status = c->Command("STATUS");
  }
  // If this seed or password took effect, the log comparison or the login with "kept" below would
  // fail.
  options.seed = 99;
  options.password = "other";
  auto sim = testing::StartSim(options);
  ASSERT_NE(sim, nullptr);
  auto c = RawConsole::Tcp(sim->telnetPort());
  // "<<no" in the returned text is taken as the sign that the awaited prompt never came.
  EXPECT_EQ(c->Login("kept").find("<<no"), std::string::npos);
  EXPECT_EQ(c->Command("STATUS"), status);
  EXPECT_EQ(c->Command("LOG 14990, 20"), log);
  EXPECT_EQ(c->Command("APM 300"), "300: 0badf00d\r\nODU> ");
  // This comes last because it replaces the live state compared above. Word 301 was 1 at the
  // restart, so reading 0 shows that the saved copy was used.
  ASSERT_EQ(c->Command("FRESTORE"), "ODU> ");
  EXPECT_EQ(c->Command("APM 301"), "301: 00000000\r\nODU> ")
      << "the flash copy survives too";
}

TEST(StateFile, AFileThatCannotBeUsedStopsTheStart) {
  const TempDir temp;
  const std::string& dir = temp.path;
  ASSERT_FALSE(dir.empty());
  // The contents go from unparsable text, through a missing and a different format number, to a
  // file with format 1 whose settings and words are empty.
  for (const char* content :
       {"not json", "{}", R"({"format": 2})",
        R"({"format":1,"seed":1,"version":"1","serial":"s","macAddress":"m",)"
        R"("settings":{},"words":[]})"}) {
    const std::string path = dir + "/bad.json";
    // The temporary stream closes at the end of this statement, so the content is written out
    // before the simulator starts. Opening it also truncates what the previous round left.
    std::ofstream(path) << content;
    Options options;
    options.statePath = path;
    Simulator sim(options);
    EXPECT_FALSE(sim.Start()) << content;
  }
}

// odu-sim as the demo and the Windows tests run it: either signal stops it
// with status 0, and the state file holds what was set.
TEST(OduSimProgram, StopsOnSigintAndSigtermAndWritesItsState) {
  if (!std::getenv("ODU_SIM"))
    GTEST_SKIP() << "ODU_SIM names no odu-sim program";
  const TempDir temp;
  const std::string& dir = temp.path;
  ASSERT_FALSE(dir.empty());
  for (const int signal : {SIGINT, SIGTERM}) {
    // A file for each signal, so the second run cannot pass on what the first one wrote.
    const std::string state = dir + "/unit" + std::to_string(signal) + ".json";
    // Port 0 lets the system pick a free port, which is then read back through port().
    testing::SimProgram sim({"--telnet", "127.0.0.1:0", "--state", state});
    // Not an ASSERT, so that a program without a port is still stopped below.
    EXPECT_NE(sim.port(), 0u) << sim.printed();
    if (sim.port() != 0) {
      auto c = RawConsole::Tcp(sim.port());
      ASSERT_NE(c, nullptr);
      c->Login(kUnitPassword);
      EXPECT_EQ(c->Command("PERIOD 77"), "ODU> ");
    }
    const int status = sim.Stop(signal);
    if (status == -1) {
      ADD_FAILURE() << "odu-sim did not stop on signal " << signal;
      continue;
    }
    // A process killed by the signal itself fails WIFEXITED, so the program has to catch the
    // signal and exit on its own.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "signal " << signal << ", status " << status;
    // Read only after the program has ended, when its last write is done.
    EXPECT_NE(ReadFile(state).find("\"period\":77"), std::string::npos)
        << "signal " << signal;
  }
}

}  // namespace
}  // namespace odusim
