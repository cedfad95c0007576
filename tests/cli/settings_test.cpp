// Commands that change the unit, read back through the tool itself.
#include <algorithm>
#include <ctime>

#include "cli/cli_fixture.h"

namespace odu::testing {
namespace {

// A command and the one status field that must show its effect afterwards.
struct ReadBackCase {
  std::vector<std::string> args;
  std::string pointer;  // into `odu status --json`
  Json expected;
};

class Settings : public OduCli {};

// The rows share one unit and build on each other. Mode goes to S before "l" sets it back to L, so
// the second row is a real change and also shows that small letters are accepted. Likewise, stop
// follows a start.
TEST_F(Settings, EachChangeShowsInTheStatus) {
  const std::vector<ReadBackCase> cases = {
      {{"set", "period", "45"}, "/period", 45},
      {{"set", "mode", "S"}, "/mode", "S"},
      {{"set", "mode", "l"}, "/mode", "L"},
      {{"set", "pfail", "H"}, "/pfail", "H"},
      {{"set", "fan", "r"}, "/fan", "R"},
      {{"set", "fan", "H"}, "/fan", "H"},
      {{"set", "ntp", "10.1.2.3"}, "/ntpServer", "10.1.2.3"},
      {{"set", "ip", "10.0.0.5", "255.0.0.0", "10.0.0.1"},
       "/ipAddress",
       "10.0.0.5"},
      {{"set", "ip", "10.0.0.6", "255.255.0.0", "10.0.0.1", "--dhcp"},
       "/dhcp",
       true},
      {{"set", "time", "2024-03-05T07:08:09Z"},
       "/time",
       "2024-03-05T07:08:09Z"},
      {{"set", "time", "1700000000"}, "/unixTime", 1700000000},
      {{"start", "--now"}, "/measuring", true},
      {{"stop"}, "/measuring", false},
      {{"--yes", "reset"}, "/count", 0},
  };
  for (const ReadBackCase& c : cases) {
    const OduRun run = Odu(c.args);
    EXPECT_EQ(run.exitCode, 0) << c.args[0] << ": " << run.err;
    // A separate run of the tool, so the value comes from the unit and not from what the changing
    // command printed.
    const Json status = Status();
    EXPECT_EQ(status.value(Json::json_pointer(c.pointer), Json()), c.expected)
        << run.out;
  }
}

// Brackets the run between two readings of the host clock, since the exact second at which the
// tool reads it is unknown.
TEST_F(Settings, SetTimeNowTakesTheHostClock) {
  const int64_t before = std::time(nullptr);
  const OduRun run = Odu({"--json", "set", "time", "now"});
  const int64_t after = std::time(nullptr);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The unit's clock stands still in this fixture, so it shows exactly the
  // time that was set.
  const int64_t shown = Status()["unixTime"].get<int64_t>();
  // Both bounds are inclusive: the clock counts whole seconds, and the run may start and end
  // within the same one.
  EXPECT_GE(shown, before);
  EXPECT_LE(shown, after);
}

// Saves 15, then sets 99 without saving. Restore must bring back 15, which tells the saved copy
// from the running value; factory then gives 60, which tells the defaults from the saved copy.
TEST_F(Settings, FlashKeepsWhatRestoreBringsBack) {
  ASSERT_EQ(Odu({"set", "period", "15"}).exitCode, 0);
  ASSERT_EQ(Odu({"save"}).exitCode, 0);
  ASSERT_EQ(Odu({"set", "period", "99"}).exitCode, 0);
  const OduRun restore = Odu({"--yes", "restore"});
  EXPECT_EQ(restore.exitCode, 0) << restore.err;
  EXPECT_NE(restore.out.find("Period"), std::string::npos) << restore.out;
  EXPECT_EQ(Status()["period"], 15);
  const OduRun factory = Odu({"--json", "--yes", "factory"});
  EXPECT_EQ(factory.exitCode, 0) << factory.err;
  // The command's own answer must already show the default, and the status below has to agree.
  EXPECT_EQ(ParseJson(factory.out)["period"], 60);
  EXPECT_EQ(Status()["period"], 60);
}

TEST_F(Settings, RebootEndsTheSessionAndSucceeds) {
  const OduRun run = Odu({"reboot"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "reboot sent; the unit restarts\n");
  // A further run has to find the unit answering again.
  EXPECT_EQ(Status()["model"], "RV44-10");
}

// The file has a Windows line end and a second line. Only "n3w-pass" may become the password,
// without the carriage return.
TEST_F(Settings, NewPasswordFromAFileIsTheOneTheNextLoginNeeds) {
  WriteFile(dir_ / "new", "n3w-pass\r\nignored second line\n");
  const OduRun run = Odu({"set", "password", "--file", dir_ / "new"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The default login still uses the old password, so it must now fail.
  EXPECT_EQ(Odu({"status"}).exitCode, 1);
  WriteFile(dir_ / "current", "n3w-pass\n");
  // The environment holds a wrong password on purpose: the run succeeds only if --password-file
  // wins over ODU_PASSWORD.
  const OduRun again = Odu({"--password-file", dir_ / "current", "status",
                            "--json", "--show-secrets"},
                           {{"ODU_PASSWORD", "wrong"}});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(ParseJson(again.out)["password"], "n3w-pass");
}

TEST_F(Settings, UserTextRoundTripsFromArgumentFileAndStdin) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string text;
    // Counts each accented letter once: the second row has 11 characters but takes 13 bytes in
    // UTF-8. Newlines count too, which makes the two-line file 9 + 9 = 18.
    size_t characters;
  };
  WriteFile(dir_ / "text", "line one\nline two\n");
  const std::vector<Case> cases = {
      {{"text", "set", "hello unit"}, "", "hello unit", 10},
      {{"text", "set", "h\u00e9llo w\u00f6rld"},
       "",
       "h\u00e9llo w\u00f6rld",
       11},
      {{"text", "set", "--file", dir_ / "text"},
       "",
       "line one\nline two\n",
       18},
      {{"text", "set", "--file", "-"}, "from stdin", "from stdin", 10},
  };
  for (const Case& c : cases) {
    // The third argument is the child's stdin. It matters only for the row whose file name is "-",
    // which stands for stdin.
    const OduRun set = Odu(c.args, {}, c.input);
    EXPECT_EQ(set.exitCode, 0) << set.err;
    // Characters, not bytes.
    EXPECT_EQ(set.out, "user text set (" + std::to_string(c.characters) +
                           " characters)\n");
    const OduRun get = Odu({"--json", "text", "get"});
    EXPECT_EQ(ParseJson(get.out)["text"], c.text);
  }
  // The unit still holds the text of the last row, so the rows' order decides what is expected
  // here. The file gets exactly that text, with no newline added.
  const OduRun toFile = Odu({"text", "get", "-o", dir_ / "out"});
  EXPECT_EQ(toFile.exitCode, 0) << toFile.err;
  EXPECT_EQ(ReadFile(dir_ / "out"), "from stdin");
}

// Changes the calibration in four ways (set, adjust, default, set from a file), reading it back
// after each. The array index in the JSON is the channel.
TEST_F(Settings, CalibrationEditsKeepValidChecksums) {
  const OduRun gain = Odu(
      {"--json", "--yes", "sensors", "set", "--channel", "2", "--gain", "2"});
  ASSERT_EQ(gain.exitCode, 0) << gain.err;
  // Saved after the gain of channel 2 was changed and before the adjustment, so this file holds
  // gain 2. The last step depends on that.
  const OduRun saved = Odu({"sensors", "get", "-o", dir_ / "sensors.json"});
  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  Json read = ParseJson(ReadFile(dir_ / "sensors.json"));
  EXPECT_EQ(read[2]["gain"], 2.0);
  EXPECT_EQ(read[2]["checksumValid"], true);

  const OduRun adjust =
      Odu({"--json", "--yes", "sensors", "adjust", "0", "1", "2", "3", "5"});
  ASSERT_EQ(adjust.exitCode, 0) << adjust.err;
  read = ParseJson(Odu({"--json", "sensors", "get"}).out);
  // An unadjusted channel has 0 here, so any other value shows that the adjustment left its time.
  EXPECT_NE(read[0]["adjustTime"], 0);
  EXPECT_EQ(read[0]["checksumValid"], true);

  // Both edited channels must return to gain 1. Without this step the reload below would prove
  // nothing, as channel 2 would still have its gain of 2.
  ASSERT_EQ(Odu({"--yes", "sensors", "default"}).exitCode, 0);
  read = ParseJson(Odu({"--json", "sensors", "get"}).out);
  EXPECT_EQ(read[2]["gain"], 1.0);
  EXPECT_EQ(read[0]["gain"], 1.0);
  EXPECT_EQ(read[0]["offset"], 0.0);
  EXPECT_EQ(read[0]["checksumValid"], true);

  const OduRun back =
      Odu({"--yes", "sensors", "set", "--file", dir_ / "sensors.json"});
  ASSERT_EQ(back.exitCode, 0) << back.err;
  read = ParseJson(Odu({"--json", "sensors", "get"}).out);
  EXPECT_EQ(read[2]["gain"], 2.0);
}

// Plants odd bit patterns straight in the unit's memory, then takes them through backup, reset and
// reload. Since NaN never equals NaN, the test compares words and not floats.
TEST_F(Settings, CalibrationBackupRestoresTheWordsItRead) {
  // Float fields holding what no JSON number can: an erased word, a
  // signalling NaN, infinities, -0 and the extremes.
  const uint32_t fields[6][4] = {
      {0xffffffff, 0x7f800001, 0x7f800000, 0xff800000},
      {0x80000000, 0x00000001, 0x7f7fffff, 0xff7fffff},
      {0x7fc00000, 0xffc00123, 0x807fffff, 0x15ae43fd},
      {0x3f800000, 0x42dac000, 0x00000000, 0x3f800000},
      {0x7f800000, 0x7f800000, 0x7f800000, 0x7f800000},
      {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff},
  };
  // Edits the memory under WithState and keeps a snapshot of all words, taken after the checksums
  // are in place, to compare with at the end.
  const auto words = sim().WithState([&](odusim::UnitState& state) {
    uint32_t* record = &state.words[odusim::kSensorAddress];
    // A record is 8 words long. Words 2 to 5 take the four float fields; words 0, 1 and 6 keep
    // what they had.
    for (int i = 0; i < 6; ++i, record += 8) {
      std::copy(fields[i], fields[i] + 4, record + 2);
      // The checksum is the sum of words 0 to 6, wrapping at 32 bits. It is cleared first because
      // the loop adds to it, and it has to come after the copy so that it covers the new fields.
      record[7] = 0;
      for (int j = 0; j < 7; ++j) record[7] += record[j];
    }
    return state.words;
  });
  const std::string backup = dir_ / "backup.json";
  const OduRun get = Odu({"sensors", "get", "--output", backup});
  ASSERT_EQ(get.exitCode, 0) << get.err;
  // Overwrites the planted words, so that they can only come back from the file.
  ASSERT_EQ(Odu({"--yes", "sensors", "default"}).exitCode, 0);
  const OduRun set = Odu({"--yes", "sensors", "set", "--file", backup});
  ASSERT_EQ(set.exitCode, 0) << set.err << ReadFile(backup);
  // Compares the entire memory, so a reload that also touched words outside the calibration would
  // fail.
  EXPECT_EQ(
      sim().WithState([](odusim::UnitState& state) { return state.words; }),
      words)
      << ReadFile(backup);
}

// --show-secrets lets the status print the password, yet the trace must still leave it out.
TEST_F(Settings, TraceFileHoldsTheConsoleWithoutThePassword) {
  const std::string trace = dir_ / "trace.txt";
  const OduRun run = Odu({"--trace", trace, "status", "--show-secrets"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string transcript = ReadFile(trace);
  // Shows that the trace recorded the session at all; an empty file would pass the next check.
  EXPECT_NE(transcript.find("STATUS"), std::string::npos) << transcript;
  EXPECT_EQ(transcript.find(kPassword), std::string::npos) << transcript;
}

// Switches on the simulator's serial side, which the other fixtures here leave alone.
class OverUsb : public OduCli {
  void ConfigureUnit(odusim::Options& o) override { o.serial = true; }
};

TEST_F(OverUsb, StatusOverTheSerialConsole) {
  // Calls RunOdu directly, so the connection is chosen by --usb alone and the password has to be
  // given here.
  const OduRun run =
      RunOdu({"--usb", "--json", "status"}, {{"ODU_PASSWORD", kPassword}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ParseJson(run.out)["serial"], "RV000001");
}

}  // namespace
}  // namespace odu::testing
