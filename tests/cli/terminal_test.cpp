// What a person at a terminal sees, against what a script sees: the
// password prompt without echo, and progress bars only on a terminal.
#include <sys/stat.h>

#include "cli/cli_fixture.h"
#include "cli/firmware_image.h"
#include "common/ftp_server.h"

namespace odu::testing {
namespace {

class AtTerminal : public OduCli {};

// The empty value removes ODU_PASSWORD, which leaves the tool no password and makes it prompt. The
// password is typed once the prompt has appeared.
TEST_F(AtTerminal, AsksForThePasswordWithoutEchoingIt) {
  const OduRun run = RunOduOnTerminal(
      {"--host", "127.0.0.1", "--json", "status"}, {{"ODU_PASSWORD", ""}},
      "Console password: ", std::string(kPassword) + "\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("Console password: "), std::string::npos) << run.err;
  // The captured terminal text includes whatever the terminal echoes, so an echoed password would
  // be found here.
  EXPECT_EQ(run.err.find(kPassword), std::string::npos) << run.err;
  // The prompt must stay off stdout, or the output would no longer parse as JSON.
  EXPECT_EQ(ParseJson(run.out)["model"], "RV44-10");
}

// Types three letters and then byte 3, which a terminal turns into an interrupt for the program it
// controls. The prompt has switched echo off by then, and it must be on again although the program
// dies.
TEST_F(AtTerminal, CtrlCAtThePasswordPromptLeavesEchoOn) {
  const OduRun run =
      RunOduOnTerminal({"--host", "127.0.0.1", "status"},
                       {{"ODU_PASSWORD", ""}}, "Console password: ", "sec\x03");
  // -1 means that the child did not exit normally: the interrupt has to end it, not turn into an
  // ordinary exit code.
  EXPECT_EQ(run.exitCode, -1) << "ended by the interrupt: " << run.err;
  EXPECT_TRUE(run.echoAtEnd);
  // The password is asked for before connecting, so an aborted prompt never reaches the unit.
  EXPECT_EQ(sim().acceptedConnections(), 0u);
}

// Runs the same download on a terminal and on pipes. The bar belongs to the terminal alone, and
// the data must not differ.
TEST_F(AtTerminal, LogDownloadShowsProgressOnlyOnATerminal) {
  const std::vector<std::string> args = {"--host", "127.0.0.1", "log",
                                         "--csv",  "--chunk",   "40"};
  // Nothing is typed: both the text to wait for and the answer are empty.
  const OduRun terminal =
      RunOduOnTerminal(args, {{"ODU_PASSWORD", kPassword}}, "", "");
  ASSERT_EQ(terminal.exitCode, 0) << terminal.err;
  // 120 records in chunks of 40: a bar that moves, not one jump to the end.
  EXPECT_NE(terminal.err.find("log  33% ["), std::string::npos) << terminal.err;
  EXPECT_NE(terminal.err.find("40/120 records"), std::string::npos)
      << terminal.err;
  EXPECT_NE(terminal.err.find("log 100% ["), std::string::npos) << terminal.err;
  EXPECT_NE(terminal.err.find("120/120 records"), std::string::npos)
      << terminal.err;

  const OduRun script = RunOdu(args, {{"ODU_PASSWORD", kPassword}});
  ASSERT_EQ(script.exitCode, 0) << script.err;
  EXPECT_EQ(script.err, "");
  EXPECT_EQ(script.out, terminal.out);
  // The header line and 120 records.
  EXPECT_EQ(Lines(script.out).size(), 121u);
}

// On a terminal of 30 columns a bar that is too long would wrap, and a carriage return would then
// no longer bring the cursor back to its start.
TEST_F(AtTerminal, ProgressFitsANarrowTerminalAndEndsAtAll) {
  const OduRun run =
      RunOduOnTerminal({"--host", "127.0.0.1", "log", "--csv", "--chunk", "40"},
                       {{"ODU_PASSWORD", kPassword}}, "", "", 30);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> drawn;
  std::string line;
  // Cuts the terminal's text at each carriage return or newline, so each redraw becomes one entry.
  // Empty pieces are dropped. Text after the last separator is not kept, so the final bar counts
  // only if something ends its line.
  for (char c : run.err) {
    if (c == '\r' || c == '\n') {
      if (!line.empty()) drawn.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  ASSERT_FALSE(drawn.empty()) << run.err;
  // One less than the width, so the last column stays free.
  for (const std::string& d : drawn) EXPECT_LE(d.size(), 29u) << d;
  EXPECT_EQ(drawn.back().substr(0, 8), "log 100%") << drawn.back();
}

// A unit whose FTP root is the test's own directory, so that the files uploaded to the server in
// the update test land where the simulated unit looks for them.
class Firmware : public OduCli {
 protected:
  void ConfigureUnit(odusim::Options& o) override {
    ::mkdir((dir_ / "ramdisk").c_str(), 0755);
    ::mkdir((dir_ / "ramdisk/tmp").c_str(), 0755);
    // Must be the same directory that the test gives to FtpServer. The ramdisk/tmp folder made
    // above is where the uploaded image is expected.
    o.ftpRoot = dir_.path();
  }
};

TEST_F(Firmware, UpdateUploadsAndInstallsWithProgressOnATerminal) {
  // Serves the directory the unit uses as its root. The port is known only once the server runs,
  // so the tool is told it through ODU_FTP_PORT below.
  rv4410::testing::FtpServer ftp(dir_.path(), "root", "mapleton");
  ASSERT_NE(ftp.port(), 0) << "the FTP server did not start";
  const std::string image = dir_ / "image.bin";
  WriteFirmwareImage(image, 3000);
  const EnvChanges env = {{"ODU_PASSWORD", kPassword},
                          {"ODU_FTP_PORT", std::to_string(ftp.port())}};
  // --yes answers the confirmation in advance; the second run has no terminal to ask on.
  const std::vector<std::string> args = {"--host",   "127.0.0.1", "--yes",
                                         "firmware", "update",    image};

  const OduRun terminal = RunOduOnTerminal(args, env, "", "");
  ASSERT_EQ(terminal.exitCode, 0) << terminal.err;
  EXPECT_EQ(terminal.out, "firmware installed from " + image + "\n");
  EXPECT_NE(terminal.err.find("installing firmware "), std::string::npos)
      << terminal.err;
  EXPECT_NE(terminal.err.find("100% ["), std::string::npos) << terminal.err;
  // The upload must match the image byte for byte, which also catches a transfer that altered line
  // ends.
  EXPECT_EQ(ReadFile(dir_ / "ramdisk/tmp/system.bin"), ReadFile(image));

  // The same update on pipes: it has to work as before but show no progress. The count of 2 below
  // is one install for each run.
  const OduRun script = RunOdu(args, env);
  ASSERT_EQ(script.exitCode, 0) << script.err;
  EXPECT_EQ(script.err, "");
  EXPECT_EQ(
      sim().WithState([](odusim::UnitState& s) { return s.firmwareInstalls; }),
      2u);
}

// The text is set first because a fresh unit's text is empty too; only then does an empty text
// show that the fill took place.
TEST_F(Firmware, FillDefaultsRestoresTheMemoryWords) {
  ASSERT_EQ(Odu({"text", "set", "to be cleared"}).exitCode, 0);
  const OduRun run = Odu({"--yes", "firmware", "fill-defaults"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "memory filled with defaults\n");
  EXPECT_EQ(ParseJson(Odu({"--json", "text", "get"}).out)["text"], "");
}

}  // namespace
}  // namespace odu::testing
