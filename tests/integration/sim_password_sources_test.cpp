// odu-sim takes its two passwords from a file or the environment, so that
// they stay out of the argument list: the file before the option, the
// option before the environment, the environment before the default.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <utility>
#include <vector>

#include "common/raw_console.h"
#include "common/sim_program.h"
#include "common/temp_folder.h"
#include "common/test_constants.h"

namespace odusim {
namespace {

using test_constants::kFirmwarePassword;
using test_constants::kUnitPassword;

using rv4410::testing::TempFolder;
using testing::RawConsole;
using testing::SimProgram;

using Env = std::vector<std::pair<std::string, std::string>>;

// Each row starts a program of its own and proves both passwords by use: one by logging in, the
// other by getting past DLFIRM's prompt.
TEST(OduSimPasswords, ComeFromTheFileTheOptionOrTheEnvironment) {
  if (!std::getenv("ODU_SIM"))
    GTEST_SKIP() << "ODU_SIM names no odu-sim program";
  const TempFolder folder("sim_passwords");
  // Only "from-file" must log in: the password is the first line without its "\r\n", and "next" is
  // ignored.
  const std::string consoleFile =
      folder.Write("console", "from-file\r\nnext\n");
  const std::string firmwareFile = folder.Write("firmware", "fw-file\n");
  struct Case {
    std::vector<std::string> args;
    Env env;
    std::string console;   // the password that logs in
    std::string refused;   // a password the unit must refuse; "" = none
    std::string firmware;  // the password DLFIRM takes
  } cases[] = {
      {{"--password-file", consoleFile, "--firmware-password-file",
        firmwareFile},
       {{"ODU_SIM_PASSWORD", "from-env"},
        {"ODU_SIM_FIRMWARE_PASSWORD", "fw-env"}},
       "from-file",
       "from-env",
       "fw-file"},
      {{},
       {{"ODU_SIM_PASSWORD", "from-env"},
        {"ODU_SIM_FIRMWARE_PASSWORD", "fw-env"}},
       "from-env",
       kUnitPassword,
       "fw-env"},
      {{"--password", "from-argv"},
       {{"ODU_SIM_PASSWORD", "from-env"}},
       "from-argv",
       "from-env",
       kFirmwarePassword},
      // An empty variable is unset.
      {{},
       {{"ODU_SIM_PASSWORD", ""}, {"ODU_SIM_FIRMWARE_PASSWORD", ""}},
       kUnitPassword,
       "",
       kFirmwarePassword},
  };
  for (Case& c : cases) {
    // Port 0 lets the system pick a free port, which sim.port() then reports.
    std::vector<std::string> args = {"--telnet", "127.0.0.1:0"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SimProgram sim(args, c.env);
    ASSERT_NE(sim.port(), 0) << c.console << ": " << sim.printed();
    auto unit = RawConsole::Tcp(sim.port());
    ASSERT_NE(unit, nullptr);
    // Takes the first login prompt off the stream. Left there, it would end the wait after the
    // refused password before "Incorrect Password" arrived.
    unit->ReadThrough("molva login: ");
    if (!c.refused.empty()) {
      unit->Send("odu\n");
      unit->ReadThrough("PASSWORD\t: ");
      unit->Send(c.refused + "\n");
      EXPECT_NE(unit->ReadThrough("molva login: ").find("Incorrect Password"),
                std::string::npos)
          << c.refused << " must be refused";
    }
    unit->Send("odu\n");
    unit->ReadThrough("PASSWORD\t: ");
    unit->Send(c.console + "\n");
    EXPECT_NE(unit->ReadThrough("ODU> ").find("ODU> "), std::string::npos)
        << c.console << " must log in";
    // A row that sets no firmware password expects the default here, as the "from-argv" row does.
    unit->Send("DLFIRM\n");
    unit->ReadThrough("Password: ");
    unit->Send(c.firmware + "\n");
    // No image on the unit: the right password gets as far as looking.
    EXPECT_NE(unit->ReadThrough("ODU> ").find("system.bin: not found"),
              std::string::npos)
        << c.firmware << " must pass DLFIRM";
    // This is a wait status, so 0 means that the program handled SIGTERM and exited with code 0;
    // death by the signal would give another value.
    EXPECT_EQ(sim.Stop(SIGTERM), 0);
  }
}

// None of these may fall back to another source or to the default password.
TEST(OduSimPasswords, AnUnusableSourceStopsTheStart) {
  if (!std::getenv("ODU_SIM"))
    GTEST_SKIP() << "ODU_SIM names no odu-sim program";
  const TempFolder folder("sim_passwords");
  // The file is not empty, but its first line is. Unlike an empty variable, which counts as unset,
  // that is an error.
  const std::string empty = folder.Write("empty", "\n");
  const std::string good = folder.Write("good", "pw\n");
  // In the last row the file is usable and both sources give "pw", so it is the pair itself that
  // is refused, not a disagreement.
  const std::vector<std::string> cases[] = {
      {"--password-file", empty},
      {"--password-file", folder.path() + "/missing"},
      {"--firmware-password-file", empty},
      {"--password-file", good, "--password", "pw"},
  };
  for (const auto& extra : cases) {
    std::vector<std::string> args = {"--telnet", "127.0.0.1:0"};
    args.insert(args.end(), extra.begin(), extra.end());
    SimProgram sim(args);
    // Port 0 means that the program never came to listen.
    EXPECT_EQ(sim.port(), 0) << extra[0] << " " << extra[1];
    const int status = sim.Stop(SIGTERM);
    // A program that had started after all would exit with 0 on this SIGTERM, as in the test
    // above, or die by the signal. Only an exit of its own with an error code passes.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0)
        << extra[0] << " " << extra[1] << ": status " << status;
  }
}

}  // namespace
}  // namespace odusim
