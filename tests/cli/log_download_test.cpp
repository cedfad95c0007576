// `odu log` across runs (--new --state FILE: only what was logged since the
// last run, also when the ring wraps or overwrites) and its offline twin,
// `odu convert`.
#include "cli/cli_fixture.h"

namespace odu::testing {
namespace {

constexpr uint32_t kRing = 15000;
// The simulated unit's first logged record, one a minute from there.
constexpr int64_t kRingEpoch = 1704067200;

class IncrementalLog : public OduCli {
 protected:
  // A fresh unit holding `records` records, in place of the fixture's.
  void FreshUnit(uint32_t records) {
    sim_.reset();
    odusim::Options options;
    options.records = records;
    auto now = now_;
    options.clock = [now] { return now->load(); };
    sim_ = odusim::testing::StartSim(std::move(options));
    ASSERT_NE(sim_, nullptr);
    lastTime_ = kRingEpoch + (int64_t{records} - 1) * 60;
  }

  // The unit logs n more records, a minute apart.
  void Logs(uint32_t n) {
    sim().WithState([&](odusim::UnitState& s) {
      for (uint32_t i = 0; i < n; ++i) {
        lastTime_ += 60;
        odusim::AppendRecord(
            &s, odusim::MakeMeasurement(s.seed, s.sequence, lastTime_));
      }
      return 0;
    });
  }

  OduRun NewRecords() {
    return Odu({"--json", "log", "--new", "--state", dir_ / "state.json"});
  }

  int64_t lastTime_ = 0;
};

struct IncrementalCase {
  const char* name;
  uint32_t held;      // records in the ring at the first run
  bool reset;         // the unit's log is emptied after the first run
  uint32_t appended;  // records logged before the second run
  uint32_t firstSlot;
  uint32_t count;    // records the second run delivers
  bool warnsOfLoss;  // the ring no longer holds where the last run stopped
};

TEST_F(IncrementalLog, SecondRunDeliversOnlyWhatWasLoggedSinceTheFirst) {
  const IncrementalCase cases[] = {
      {"nothing new", 120, false, 0, 0, 0, false},
      {"a few new", 120, false, 5, 120, 5, false},
      {"the ring fills across its end", 14995, false, 10, 14995, 10, false},
      {"a full ring overwrites its oldest", kRing, false, 10, 0, 10, false},
      {"all but the last one overwritten", kRing, false, kRing - 1, 0,
       kRing - 1, false},
      {"more than a ring since", kRing, false, kRing + 1, 1, kRing, true},
      {"the unit's log was emptied", 120, true, 3, 0, 3, true},
  };
  for (const IncrementalCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((dir_ / "state.json").c_str());
    FreshUnit(c.held);
    const OduRun first = NewRecords();
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(ParseJson(first.out).size(), c.held);

    if (c.reset) {
      ASSERT_EQ(Odu({"--yes", "reset"}).exitCode, 0);
    }
    Logs(c.appended);
    const OduRun second = NewRecords();
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.err.find("no longer holds") != std::string::npos,
              c.warnsOfLoss)
        << second.err;
    const Json rows = ParseJson(second.out);
    ASSERT_EQ(rows.size(), c.count);
    for (size_t i = 0; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i]["slot"], (c.firstSlot + i) % kRing) << i;
      // The newest record last, each a minute after the one before.
      ASSERT_EQ(rows[i]["unixTime"],
                lastTime_ - int64_t{60} * int64_t(rows.size() - 1 - i))
          << i;
    }

    const OduRun third = NewRecords();
    ASSERT_EQ(third.exitCode, 0) << third.err;
    EXPECT_EQ(third.err, "");
    EXPECT_EQ(ParseJson(third.out).size(), 0u);
  }
}

TEST_F(IncrementalLog, AnOutputThatCannotBeWrittenIsFoundBeforeTheUnitIsAsked) {
  const std::string state = dir_ / "state.json";
  ASSERT_EQ(
      Odu({"log", "--new", "--state", state, "-o", dir_ / "a.csv"}).exitCode,
      0);
  const std::string saved = ReadFile(state);
  Logs(4);
  const uint64_t before = sim().acceptedConnections();
  for (const auto& [output, statePath] :
       std::vector<std::pair<std::string, std::string>>{
           {dir_ / "no-such-folder/b.csv", state},
           {dir_ / "b.csv", dir_ / "no-such-folder/state.json"}}) {
    const OduRun failed =
        Odu({"log", "--new", "--state", statePath, "--csv", "-o", output});
    EXPECT_EQ(failed.exitCode, 2);
    EXPECT_NE(failed.err.find("no-such-folder"), std::string::npos)
        << failed.err;
  }
  EXPECT_EQ(sim().acceptedConnections(), before);
  EXPECT_EQ(ReadFile(state), saved);
  const OduRun again = Odu({"log", "--new", "--state", state, "--csv"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(Lines(again.out).size(), 1u + 4u) << again.out;
}

TEST_F(IncrementalLog, OfflineConversionMatchesTheUnitsOwn) {
  const std::string raw = dir_ / "raw.csv";
  ASSERT_EQ(Odu({"log", "--csv", "-o", raw}).exitCode, 0);
  ASSERT_EQ(Odu({"--yes", "sensors", "set", "--channel", "1", "--gain", "1.5",
                 "--offset", "-2"})
                .exitCode,
            0);
  ASSERT_EQ(Odu({"sensors", "get", "-o", dir_ / "sensors.json"}).exitCode, 0);
  const OduRun online = Odu({"log", "--converted", "--csv"});
  ASSERT_EQ(online.exitCode, 0) << online.err;
  const OduRun offline =
      RunOdu({"convert", raw, "--sensors", dir_ / "sensors.json", "--csv"});
  ASSERT_EQ(offline.exitCode, 0) << offline.err;
  EXPECT_EQ(Lines(offline.out).size(), 121u);
  EXPECT_EQ(offline.out, online.out);
}

}  // namespace
}  // namespace odu::testing
