// Units named in units.toml: found by -u NAME, overridden by the command
// line, and every table checked before anything is sent.
#include <sys/stat.h>

#include "cli/cli_fixture.h"

namespace odu::testing {
namespace {

// The tests start the odu binary as a child process against the fixture's simulated unit and judge
// it by exit code, output and, for unusable files, the unit's count of accepted connections. Run
// makes the child look for odu/units.toml below the fixture's temporary folder, so WriteUnits has
// to come first. The table for "lab" is good in itself; a test adds its own tables behind it and
// thereby controls what the child finds wrong.
class NamedUnits : public OduCli {
 protected:
  // A units file in $XDG_CONFIG_HOME/odu with the simulated unit as "lab"
  // and `more` after it.
  void WriteUnits(const std::string& more) {
    ::mkdir((dir_ / "odu").c_str(), 0700);
    // The mode is set to 0600 after this because a password file that others can read draws a
    // warning, and the first test expects an empty stderr.
    WriteFile(dir_ / "lab.password", std::string(kPassword) + "\n");
    ::chmod((dir_ / "lab.password").c_str(), 0600);
    WriteFile(dir_ / "odu/units.toml",
              "# J\u00f6rg's units\n"
              "[units.lab]\n"
              "host = \"127.0.0.1:" +
                  std::to_string(port()) +
                  "\"\n"
                  "password_file = \"" +
                  dir_ / "lab.password" +
                  "\"\n"
                  "timeout_ms = 2000\n" +
                  more);
  }
  // These entries go behind the caller's and are applied in order, so they win over the same names
  // in `env`. The two empty values remove their variables: password and port can then come only
  // from the units file or the command line.
  OduRun Run(const std::vector<std::string>& args, EnvChanges env = {}) {
    env.push_back({"XDG_CONFIG_HOME", dir_.path()});
    env.push_back({"ODU_PASSWORD", ""});
    env.push_back({"ODU_TELNET_PORT", ""});
    return RunOdu(args, env);
  }
};

TEST_F(NamedUnits, ANameStandsForHostPortPasswordAndTimeout) {
  WriteUnits("[units.field]\nusb = true\nserial_port = \"/dev/ttyACM7\"\n");
  const OduRun status = Run({"-u", "lab", "--json", "status"});
  ASSERT_EQ(status.exitCode, 0) << status.err;
  EXPECT_EQ(status.err, "");
  EXPECT_EQ(ParseJson(status.out)["serial"], "RV000001");

  const OduRun list = Run({"units"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  const std::vector<std::string> lines = Lines(list.out);
  // A heading and one line for each of the two units.
  ASSERT_EQ(lines.size(), 3u) << list.out;
  EXPECT_EQ(lines[1].substr(0, 4), "lab ");
  EXPECT_NE(lines[2].find("usb /dev/ttyACM7"), std::string::npos) << list.out;
  const Json units = ParseJson(Run({"--json", "units"}).out);
  EXPECT_EQ(units[0]["timeoutMs"], 2000);
  EXPECT_EQ(units[1]["serialPort"], "/dev/ttyACM7");

  // The command line wins over the table: a wrong port is tried.
  const OduRun overridden = Run({"-u", "lab", "--port", "1", "status"});
  EXPECT_EQ(overridden.exitCode, 1);
  // The space after the 1 keeps a longer port number that starts with 1 from matching.
  EXPECT_NE(overridden.err.find("127.0.0.1 port 1 "), std::string::npos)
      << overridden.err;
}

TEST_F(NamedUnits, AQuotedNameMayHoldAnyTextAndNamesTheUnitInACommand) {
  // Each would break a bare TOML key: letters outside ASCII, a slash and a space, and a # that
  // starts a comment when it is not in quotes.
  const std::string names[] = {"\u00fcn\u00eft", "a/b c", "caf\u00e9 #2"};
  std::string more;
  for (const std::string& name : names)
    more += "[units.\"" + name + "\"] # the unit again\nhost = \"127.0.0.1:" +
            std::to_string(port()) + "\"\npassword_file = \"" +
            dir_ / "lab.password" + "\"\n";
  WriteUnits(more);
  const OduRun list = Run({"--json", "units"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  const Json units = ParseJson(list.out);
  ASSERT_EQ(units.size(), 4u) << list.out;
  // The lab table comes first in the file, so names[i] is at index i + 1.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(units[i + 1]["name"], names[i]);
    const OduRun status = Run({"-u", names[i], "--json", "status"});
    ASSERT_EQ(status.exitCode, 0) << names[i] << ": " << status.err;
    EXPECT_EQ(ParseJson(status.out)["serial"], "RV000001") << names[i];
  }
}

TEST_F(NamedUnits, AFileThatCannotServeIsUsageNamingFileAndUnit) {
  struct Case {
    const char* name;
    std::string more;  // after the good table
    std::vector<std::string> args;
    std::string says;
  };
  const std::string file = dir_ / "odu/units.toml";
  const std::vector<Case> cases = {
      {"unknown unit",
       "",
       {"-u", "lab4", "status"},
       file + " has no unit lab4"},
      {"neither host nor usb",
       "[units.bare]\npassword_file = \"x\"\n",
       {"-u", "lab", "status"},
       file + ": unit bare has neither host nor usb"},
      {"both",
       "[units.two]\nhost = \"h\"\nusb = true\n",
       {"units"},
       "unit two has both host and usb"},
      {"not TOML",
       "[units.broken\n",
       {"-u", "lab", "status"},
       file + " line 6: not TOML"},
      {"a timeout that is no number",
       "[units.slow]\nhost = \"h\"\n"
       "timeout_ms = \"soon\"\n",
       {"units"},
       "unit slow: timeout_ms"},
      {"a port that is none",
       "[units.p]\nhost = \"h:99999\"\n",
       {"-u", "p", "status"},
       "'h:99999'"},
      // toml++ 3.3 misbehaves on such characters outside strings.
      {"a character other than ASCII outside a string",
       "[units.caf\u00e9]\nhost = \"h\"\n",
       {"units"},
       file + " line 6: a character other than ASCII"},
  };
  for (const Case& c : cases) {
    // Rewrites the file for each case; from the second on the folder is already there and the
    // failing mkdir is ignored.
    WriteUnits(c.more);
    const uint64_t before = sim().acceptedConnections();
    const OduRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos)
        << c.name << ": " << run.err;
    // Holds also where the command asks for lab, whose own table is good: a bad table elsewhere in
    // the file stops the run before it connects.
    EXPECT_EQ(sim().acceptedConnections(), before) << c.name;
  }
  // A file named by --config has to exist, although the one in the configuration folder is still
  // there.
  const OduRun missing =
      Run({"--config", dir_ / "none.toml", "-u", "lab", "status"});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("none.toml"), std::string::npos) << missing.err;
}

TEST_F(NamedUnits, PasswordFilesOthersCanReadGetAWarning) {
  // Sets the mode to 0600, so the chmod to 0644 has to follow it.
  WriteUnits("");
  ::chmod((dir_ / "lab.password").c_str(), 0644);
  const OduRun run = Run({"-u", "lab", "status"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("warning: other users can read the password file " +
                         dir_ / "lab.password"),
            std::string::npos)
      << run.err;
}

TEST_F(NamedUnits, PasswordFromStandardInput) {
  // Calls RunOdu and not Run, which would remove ODU_TELNET_PORT, and --host gives no port here.
  // With ODU_PASSWORD removed, standard input is the source of the password.
  const OduRun run = RunOdu(
      {"--host", "127.0.0.1", "--password-file", "-", "--json", "status"},
      {{"ODU_PASSWORD", ""}}, std::string(kPassword) + "\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ParseJson(run.out)["model"], "RV44-10");
}

}  // namespace
}  // namespace odu::testing
