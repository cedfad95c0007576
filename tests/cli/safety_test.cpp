// Commands that overwrite or empty what the unit holds ask first, refuse
// what would write nonsense, and report a change only once the unit's
// status bears it out.
#include "cli/cli_fixture.h"
#include "cli/firmware_image.h"

namespace odu::testing {
namespace {

class Safety : public OduCli {};

// Without a terminal there is nobody to ask, so each of these commands must exit with 2 and name
// the option that replaces the answer.
TEST_F(Safety, DestructiveCommandsNeedYesWithoutATerminal) {
  const std::string image = dir_ / "image.bin";
  WriteFirmwareImage(image, 40);
  const std::vector<std::vector<std::string>> commands = {
      {"reset"},
      {"factory"},
      {"restore"},
      {"firmware", "fill-defaults"},
      {"firmware", "update", image},
      {"sensors", "default"},
      {"sensors", "set", "--channel", "1", "--gain", "2"},
      {"sensors", "adjust", "4", "0", "1", "0", "2"},
  };
  for (const auto& args : commands) {
    // The simulator counts the connections it accepts. An unchanged count shows that the refusal
    // came before the tool even connected, not just before it sent the command.
    const uint64_t before = sim().acceptedConnections();
    const OduRun run = Odu(args);
    EXPECT_EQ(run.exitCode, 2) << args[0] << ": " << run.err;
    EXPECT_NE(run.err.find("--yes"), std::string::npos) << run.err;
    EXPECT_EQ(sim().acceptedConnections(), before) << args[0];
  }
  // Asked after the loop, because Status() itself connects and would disturb the counts.
  EXPECT_EQ(Status()["count"], 120);
}

// Answers the same question with n and then with y. Declining exits with 1, unlike the 2 of a run
// that could not ask.
TEST_F(Safety, OnATerminalOnlyYesGoesOn) {
  const std::vector<std::string> reset = {"--host", "127.0.0.1", "reset"};
  const EnvChanges env = {{"ODU_PASSWORD", kPassword}};
  const OduRun no = RunOduOnTerminal(reset, env, "[y/N] ", "n\n");
  EXPECT_EQ(no.exitCode, 1) << no.err;
  EXPECT_NE(no.err.find("empties the unit's log (127.0.0.1 port"),
            std::string::npos)
      << no.err;
  // Checked between the two runs: after the second one the log is empty anyway and would no longer
  // show whether "n" had spared it.
  EXPECT_EQ(Status()["count"], 120);
  const OduRun yes = RunOduOnTerminal(reset, env, "[y/N] ", "y\n");
  EXPECT_EQ(yes.exitCode, 0) << yes.err;
  EXPECT_NE(yes.out.find("Records"), std::string::npos) << yes.out;
  EXPECT_EQ(Status()["count"], 0);
}

// Inputs from which no usable gain follows must be caught on the host, with the calibration left
// as it was.
TEST_F(Safety, AdjustmentsThatFitNoNumberAreRefusedBeforeAnythingIsSent) {
  const std::string before = Odu({"--json", "sensors", "get"}).out;
  struct Case {
    std::vector<std::string> values;
    std::string says;
  };
  // Each row is the channel, X1, X2 and the two values they should map to. Equal X values would
  // mean dividing by zero. In the last row the gain would be 3e38 / 1e-30 = 3e68, far above the
  // largest float of about 3.4e38, hence "gain inf".
  const std::vector<Case> cases = {
      {{"0", "1", "1", "2", "2"}, "X1 and X2 are both 1"},
      {{"1", "5", "5", "1", "3", "25"}, "both 5"},
      {{"4", "0", "nan", "0", "1"}, "finite"},
      {{"4", "0", "1e-30", "0", "3e38"}, "gain inf"},
  };
  for (const Case& c : cases) {
    // With --yes given, exit code 2 cannot come from a missing confirmation; it has to come from
    // the values.
    std::vector<std::string> args = {"--yes", "sensors", "adjust"};
    args.insert(args.end(), c.values.begin(), c.values.end());
    const uint64_t connections = sim().acceptedConnections();
    const OduRun run = Odu(args);
    EXPECT_EQ(run.exitCode, 2) << c.says << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(sim().acceptedConnections(), connections) << c.says;
  }
  // Compares the whole printed calibration, so a change to a channel that no row names would show
  // as well.
  EXPECT_EQ(Odu({"--json", "sensors", "get"}).out, before);
}

// Reads the new value from the answer of the changing command itself, not from a later status.
TEST_F(Safety, ChangesAnswerWithWhatTheUnitNowSays) {
  struct Case {
    std::vector<std::string> args;
    std::string pointer;
    Json expected;
  };
  const std::vector<Case> cases = {
      {{"set", "period", "10"}, "/period", 10},
      {{"set", "mode", "s"}, "/mode", "S"},
      {{"set", "fan", "R"}, "/fan", "R"},
      {{"set", "ntp", "10.9.8.7"}, "/ntpServer", "10.9.8.7"},
      {{"set", "time", "2024-03-05T07:08:09Z"},
       "/time",
       "2024-03-05T07:08:09Z"},
      {{"stop"}, "/measuring", false},
      {{"--yes", "reset"}, "/count", 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--json");
    const OduRun run = Odu(args);
    EXPECT_EQ(run.exitCode, 0) << c.pointer << ": " << run.err;
    // A pointer that is missing yields null, which equals none of the expected values, so the row
    // fails with its output instead of throwing.
    EXPECT_EQ(ParseJson(run.out).value(Json::json_pointer(c.pointer), Json()),
              c.expected)
        << run.out;
  }
  // In the readable form the answer is just the line that changed, not the whole status.
  const OduRun text = Odu({"set", "mode", "L"});
  EXPECT_EQ(text.out, "Mode  Loop (L)\n");
}

// Starts the unit with 15000 records, at which the ring is full. The tests above work with 120.
class FullRingUnit : public OduCli {
  void ConfigureUnit(odusim::Options& o) override { o.records = 15000; }
};

// The unit accepts the connection but does not make the change, so the tool must exit with 1 and
// report the state it read back.
TEST_F(FullRingUnit, ChangesTheUnitDoesNotTakeExitOneAndSaySo) {
  // Has to come first: a full ring stops the logging only in mode S, and the start below would
  // otherwise not be turned down.
  ASSERT_EQ(Odu({"set", "mode", "S"}).exitCode, 0);
  // The message quotes the server the unit still has, so the expected text is built from the
  // status, not from a fixed address.
  const std::string ntp = Status()["ntpServer"];
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"start", "--now"},
       "start --now did not take: the unit now says Measurement stopped, "
       "Records 15000"},
      {{"set", "ntp", ""},
       "set ntp did not take: the unit now says NTP "
       "server " +
           ntp},
  };
  for (const Case& c : cases) {
    const OduRun run = Odu(c.args);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // Nothing may reach stdout, where a script would take it for the new state.
    EXPECT_EQ(run.out, "");
  }
  const OduRun start = Odu({"start", "--now"});
  EXPECT_NE(start.err.find("in mode S a full ring stops the logging"),
            std::string::npos)
      << start.err;
  EXPECT_EQ(Status()["measuring"], false);
}

}  // namespace
}  // namespace odu::testing
