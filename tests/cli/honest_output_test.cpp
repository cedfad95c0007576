// What scripts and plots get: missing values as gaps, times with their
// zone, JSON that fits a pipe, and errors they can parse.
#include <gmock/gmock.h>

#include "cli/cli_fixture.h"

namespace odu::testing {
namespace {

// The fixture's newest record (slot 119) has channels 1 and 4 missing and
// channel 0 missing, which makes channel 1's compensation missing too.
class MissingValues : public OduCli {
 protected:
  // The base SetUp has to run first, because sim() is edited right after it. The fixture holds 120
  // records in slots 0 to 119, so --last 2 returns exactly the two records changed here.
  void SetUp() override {
    OduCli::SetUp();
    sim().WithState([](odusim::UnitState& s) {
      s.ring[119].code[0] = 0x8000;
      s.ring[119].code[4] = 0xFFFF;
      s.ring[118].code[5] = 0x9000;
      return 0;
    });
  }
};

// Follows the same gaps through converted CSV, JSON, raw CSV and an offline conversion of that raw
// file.
TEST_F(MissingValues, AreEmptyCellsAndJsonNull) {
  const OduRun converted = Odu({"log", "--last", "2", "--converted", "--csv"});
  ASSERT_EQ(converted.exitCode, 0) << converted.err;
  const std::vector<std::string> lines = Lines(converted.out);
  ASSERT_EQ(lines.size(), 3u) << converted.out;
  EXPECT_EQ(lines[0],
            "slot,time,temperature_C,channel1,channel2,channel3,channel4,"
            "relative_code");
  // Slot 118 lacks only code 5, the relative code, so its row ends in a comma with nothing after
  // it.
  EXPECT_THAT(lines[1], ::testing::MatchesRegex(
                            "118,2024-01-01T01:58:00Z,-?[0-9]+[.][0-9]{2},"
                            "-?[0-9]+[.][0-9]{2},-?[0-9]+[.][0-9]{4},"
                            "-?[0-9]+[.][0-9]{2},-?[0-9]+[.][0-9]{5},"));
  // Two cells are empty after the time: the temperature, and channel 1, whose compensation needs
  // it. Channel 4 is the third gap.
  EXPECT_THAT(lines[2], ::testing::MatchesRegex(
                            "119,2024-01-01T01:59:00Z,,,-?[0-9.]+,-?[0-9.]+,,"
                            "[0-9]+"));

  const OduRun json = Odu({"--json", "log", "--last", "2", "--converted"});
  const Json rows = ParseJson(json.out);
  // Row 1 is slot 119, and values follows the order of the CSV columns from temperature_C to
  // channel4.
  EXPECT_EQ(rows[1]["values"][0], nullptr);
  EXPECT_EQ(rows[1]["values"][1], nullptr);
  EXPECT_EQ(rows[1]["values"][4], nullptr);
  // The relative code has its own key beside values, and row 0 is slot 118.
  EXPECT_EQ(rows[0]["relativeCode"], nullptr);
  EXPECT_TRUE(rows[0]["values"][0].is_number());

  // Raw codes too; an empty raw cell converts offline as a missing code.
  const OduRun raw = Odu({"log", "--last", "2", "--csv", "-o", dir_ / "r.csv"});
  ASSERT_EQ(raw.exitCode, 0) << raw.err;
  // In raw form channel 1 keeps its code, so only codes 0 and 4 are empty.
  EXPECT_THAT(Lines(ReadFile(dir_ / "r.csv"))[2],
              ::testing::MatchesRegex("119,2024-01-01T01:59:00Z,,[0-9]+,[0-9]+,"
                                      "[0-9]+,,[0-9]+"));
  const OduRun offline = RunOdu({"convert", dir_ / "r.csv", "--csv"});
  ASSERT_EQ(offline.exitCode, 0) << offline.err;
  // 27 characters cover "119,", the 20 of the time, and three commas: the slot, the time and the
  // two empty cells. The numbers after them are not compared, as this conversion is given no
  // --sensors file.
  EXPECT_EQ(Lines(offline.out)[2].substr(0, 27), lines[2].substr(0, 27));
}

class JsonOutput : public OduCli {};

TEST_F(JsonOutput, IsOneLineOnAPipeUnlessPretty) {
  EXPECT_EQ(Lines(Odu({"--json", "status"}).out).size(), 1u);
  EXPECT_GT(Lines(Odu({"--json", "--pretty", "status"}).out).size(), 10u);
  const OduRun ndjson = Odu({"log", "--last", "3", "--ndjson"});
  ASSERT_EQ(ndjson.exitCode, 0) << ndjson.err;
  const std::vector<std::string> lines = Lines(ndjson.out);
  ASSERT_EQ(lines.size(), 3u);
  // Each line must parse by itself. The last 3 of 120 records are slots 117, 118 and 119.
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(ParseJson(lines[i])["slot"], 117 + i);
}

// A library failure carries its numeric code and table name, while a usage error has a null code
// and the name "usage". The reset case is one of the latter because it lacks --yes.
TEST_F(JsonOutput, ErrorsAreOneObjectOnStderr) {
  struct Case {
    std::vector<std::string> args;
    EnvChanges env;
    int exitCode;
    Json code;
    std::string name;
  };
  const std::vector<Case> cases = {
      {{"--json", "status"},
       {{"ODU_PASSWORD", "wrong"}},
       1,
       86,
       "ERROR_INVALID_PASSWORD"},
      {{"--json", "set", "period", "0"}, {}, 1, 13, "ERROR_INVALID_DATA"},
      {{"--json", "reset"}, {}, 2, nullptr, "usage"},
      {{"--json", "stauts"}, {}, 2, nullptr, "usage"},
  };
  for (const Case& c : cases) {
    const OduRun run = Odu(c.args, c.env);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.out, "");
    // Asserted, not just expected, because the parse below needs exactly one line to work on.
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    const Json error = ParseJson(run.err)["error"];
    EXPECT_EQ(error["code"], c.code) << run.err;
    EXPECT_EQ(error["name"], c.name) << run.err;
    EXPECT_TRUE(error["text"].is_string()) << run.err;
  }
}

// The first run writes a header and slots 118 and 119, and the appended run adds slot 119 again,
// which makes four lines. Appending does not drop a record the file already holds.
TEST_F(JsonOutput, AppendAddsRowsWithoutASecondHeader) {
  const std::string file = dir_ / "week.csv";
  ASSERT_EQ(Odu({"log", "--last", "2", "--csv", "-o", file}).exitCode, 0);
  const OduRun more =
      Odu({"log", "--last", "1", "--csv", "-o", file, "--append"});
  ASSERT_EQ(more.exitCode, 0) << more.err;
  const std::vector<std::string> lines = Lines(ReadFile(file));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 10), "slot,time,");
  EXPECT_EQ(lines[3].substr(0, 4), "119,");

  struct Refused {
    std::vector<std::string> args;
    std::string says;
  };
  // In turn: converted columns do not match the raw header in the file, plain --json cannot be
  // appended, and --append needs a file to add to.
  const std::vector<Refused> refused = {
      {{"log", "--converted", "--csv", "-o", file, "--append"},
       "other columns"},
      {{"log", "--json", "-o", file, "--append"}, "--csv or --ndjson"},
      {{"log", "--csv", "--append"}, "-o FILE"},
  };
  for (const Refused& r : refused) {
    const OduRun run = Odu(r.args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
  }
  // Still four lines, so none of the refused runs added to the file or emptied it.
  EXPECT_EQ(Lines(ReadFile(file)).size(), 4u);
}

}  // namespace
}  // namespace odu::testing
