// examples/c against a simulated unit: the status it prints, the CSV of the
// last records (across the end of the ring), and how it reports failures.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "sim/unit_state.h"

namespace {

using odu::testing::OduRun;
using odu::testing::ReadFile;
using odu::testing::RunOdu;

std::string CsvRow(uint32_t slot, const odusim::LogRecord& record) {
  const time_t t = static_cast<time_t>(record.time);
  tm utc{};
  gmtime_r(&t, &utc);
  char when[32];
  strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &utc);
  std::string row = std::to_string(slot) + "," + when;
  for (uint16_t code : record.code) row += "," + std::to_string(code);
  return row + "\n";
}

class CExample : public odusim::testing::SimTest {
 protected:
  // The port goes on the command line; the environment's is taken away so
  // that only the argument can find the unit.
  OduRun Run(const std::string& password = "secret") {
    return RunOdu({"127.0.0.1", std::to_string(port()), csv_},
                  {{"ODU_PASSWORD", password}, {"ODU_TELNET_PORT", ""}});
  }

  odu::testing::TempDir dir_;
  std::string csv_ = dir_ / "last100.csv";
};

struct RingCase {
  const char* name;
  uint32_t freshRecords;  // records of the fresh unit
  uint32_t appended;      // records logged after them
  uint32_t firstSlot;
  uint32_t rows;
};

void PrintTo(const RingCase& c, std::ostream* out) { *out << c.name; }

class CExampleRing : public CExample,
                     public ::testing::WithParamInterface<RingCase> {
  void Configure(odusim::Options& o) override {
    o.records = GetParam().freshRecords;
  }
};

TEST_P(CExampleRing, PrintsTheStatusAndWritesTheLastRecords) {
  const RingCase& c = GetParam();
  std::string expected = "slot,time,code0,code1,code2,code3,code4,code5\n";
  std::string counts;
  sim().WithState([&](odusim::UnitState& s) {
    for (uint32_t i = 0; i < c.appended; ++i)
      odusim::AppendRecord(
          &s, odusim::MakeMeasurement(s.seed, s.sequence, 1767607200 + i));
    for (uint32_t i = 0; i < c.rows; ++i) {
      const uint32_t slot = (c.firstSlot + i) % odusim::kLogRingSize;
      expected += CsvRow(slot, s.ring[slot]);
    }
    counts = "records     " + std::to_string(s.count) + " (head " +
             std::to_string(s.head) + ", tail " + std::to_string(s.tail) + ")";
  });

  const OduRun run = Run();
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("model       RV44-10\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(counts + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("wrote " + std::to_string(c.rows) + " records"),
            std::string::npos);
  EXPECT_EQ(ReadFile(csv_), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rings, CExampleRing,
    ::testing::Values(
        // Full and wrapped: the last 100 run from slot 14940 over the end
        // of the ring to slot 39, the newest.
        RingCase{"WrappedFullRing", odusim::kLogRingSize, 40, 14940, 100},
        RingCase{"FewerThanAHundred", 30, 0, 0, 30},
        RingCase{"Empty", 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<RingCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(CExample, ReportsTheLibrarysCodeNameAndTextForAWrongPassword) {
  const OduRun run = Run("wrong");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "open: 86 ERROR_INVALID_PASSWORD: the unit rejected the console "
            "password\n");
  EXPECT_EQ(ReadFile(csv_), "");
}

TEST_F(CExample, RefusesArgumentsItCannotUseBeforeCallingTheLibrary) {
  const struct {
    std::vector<std::string> args;
    std::string password;
  } cases[] = {
      {{"127.0.0.1"}, ""},  // no ODU_PASSWORD
      {{"127.0.0.1", "0"}, "secret"},
      {{"127.0.0.1", "65536"}, "secret"},
      {{"127.0.0.1", "23x"}, "secret"},
      {{}, "secret"},  // no host, no ODU_HOST
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
    const OduRun run =
        RunOdu(c.args, {{"ODU_PASSWORD", c.password}, {"ODU_HOST", ""}});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("usage: "), std::string::npos) << run.err;
  }
  EXPECT_EQ(sim().acceptedConnections(), 0u);
}

}  // namespace
