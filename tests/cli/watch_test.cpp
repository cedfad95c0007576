// `odu watch`: one session for every measurement, plain lines and a CSV for
// scripts, and Ctrl-C on a terminal as a clean end.
#include <gmock/gmock.h>

#include "cli/cli_fixture.h"

namespace odu::testing {
namespace {

// Runs the watch command against the fixture's simulated unit, first with a fixed count and a CSV
// file, then on a terminal where Ctrl-C ends it. Both tests check the exit status and the output,
// and then what the unit shows: one accepted connection for a whole run, or a working status
// request afterwards.
class Watch : public OduCli {};

TEST_F(Watch, MeasuresEachPeriodInOneSessionAndAppendsToTheCsv) {
  const std::string csv = dir_ / "watch.csv";
  for (int run = 0; run < 2; ++run) {
    const uint64_t before = sim().acceptedConnections();
    const OduRun watch =
        Odu({"watch", "--every", "0.05", "--count", "3", "--csv", csv});
    ASSERT_EQ(watch.exitCode, 0) << watch.err;
    EXPECT_EQ(sim().acceptedConnections(), before + 1);
    const std::vector<std::string> lines = Lines(watch.out);
    ASSERT_EQ(lines.size(), 4u) << watch.out;
    EXPECT_THAT(lines[0], ::testing::StartsWith("time "));
    EXPECT_THAT(lines[3], ::testing::StartsWith("2026-01-05T10:00:00Z "));
  }
  const std::vector<std::string> rows = Lines(ReadFile(csv));
  // One header and 3 rows from each of the 2 runs; a header written again would make 8.
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0],
            "time,temperature_C,channel1,channel2,channel3,channel4,"
            "relative_code");
  EXPECT_THAT(rows[6], ::testing::StartsWith("2026-01-05T10:00:00Z,"));
}

TEST_F(Watch, CtrlCOnATerminalEndsTheSessionCleanly) {
  const OduRun run =
      RunOduOnTerminal({"--host", "127.0.0.1", "watch", "--every", "0.05"},
                       {{"ODU_PASSWORD", kPassword}}, "10:00:00Z", "\x03");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, ::testing::HasSubstr("2026-01-05T10:00:00Z"));
  // The unit still answers a new request after the interrupted session.
  EXPECT_EQ(Status()["model"], "RV44-10");
}

}  // namespace
}  // namespace odu::testing
