// ODU_FTP_PASSIVE through odu_UpdateFirmware: the simulated unit's FTP
// server (pyftpdlib) behind a firewall that refuses PORT.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "cli/firmware_image.h"
#include "common/ftp_server.h"
#include "common/sim_fixture.h"
#include "common/temp_folder.h"
#include "common/test_services.h"
#include "integration/unit_session.h"
#include "rv4410.h"

namespace rv4410::testing {
namespace {

using odusim::Options;
using odusim::testing::StartSim;

// The FTP server's account, the simulated unit and the library's environment are all given this
// one password, so a login cannot be what fails a case.
constexpr char kFirmwarePassword[] = "fw-Passive-3";

struct PassiveCase {
  const char* setting;  // null: unset
  uint32_t result;
  // Counts a PORT that was sent and then refused, as the command log shows it: the unset case
  // expects both a PORT and result 0.
  bool sentPort;
};

TEST(FirmwarePassive, TheSettingChoosesTheDataConnection) {
  // The server refuses PORT in each case. Unset, the library must get past the refusal and still
  // finish; "0" holds it to the refused way and gives 12003; "1" must not try PORT at all.
  const PassiveCase cases[] = {
      {nullptr, 0, true},
      {"0", 12003, true},
      {"1", 0, false},
  };
  for (const PassiveCase& c : cases) {
    const std::string name = c.setting ? c.setting : "unset";
    TempFolder folder("fwpassive");
    // mkdir makes one level at a time, so parents come first. The folder is new for each case, so
    // a system.bin from an earlier case cannot satisfy the check at the end.
    const std::string root = folder.path() + "/ftp";
    ::mkdir(root.c_str(), 0755);
    ::mkdir((root + "/ramdisk").c_str(), 0755);
    ::mkdir((root + "/ramdisk/tmp").c_str(), 0755);
    const std::string image = folder.path() + "/image.bin";
    odu::testing::WriteFirmwareImage(image, 1000);
    const std::string log = folder.path() + "/commands.log";
    FtpServer ftp(
        root, "root", kFirmwarePassword, "/root",
        {"--refuse", "PORT", "--refuse", "EPRT", "--command-log", log});
    ASSERT_NE(ftp.port(), 0) << "pyftpdlib did not start";
    Options options;
    options.password = kUnitPassword;
    options.firmwarePassword = kFirmwarePassword;
    options.ftpRoot = root;
    auto sim = StartSim(options);
    ASSERT_NE(sim, nullptr);

    ScopedEnv ftpPort("ODU_FTP_PORT", std::to_string(ftp.port()));
    ScopedEnv password("ODU_FIRMWARE_PASSWORD", kFirmwarePassword);
    // Empty reads as unset.
    ScopedEnv passive("ODU_FTP_PASSIVE", c.setting ? c.setting : "");
    UnitSession unit;
    ASSERT_EQ(unit.result(), 0u) << name;
    EXPECT_EQ(odu_UpdateFirmware(unit.handle(), image.c_str(), nullptr, 0),
              c.result)
        << name;
    const std::string commands = ReadAll(log);
    EXPECT_EQ(commands.find("PORT\n") != std::string::npos, c.sentPort)
        << name << ":\n"
        << commands;
    // The upload must be there exactly when the update reports success; a refused data connection
    // may not leave even an empty system.bin.
    struct stat info {};
    EXPECT_EQ(::stat((root + "/ramdisk/tmp/system.bin").c_str(), &info) == 0,
              c.result == 0)
        << name;
  }
}

}  // namespace
}  // namespace rv4410::testing
