// DLFIRM as the unit runs it on the image that its FTP server keeps: the
// password prompt as a line of its own, then progress lines, "system.bin: "
// without an image, or a "!" line for an image the check refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "common/raw_console.h"
#include "common/sim_fixture.h"
#include "common/test_constants.h"

namespace odusim {
namespace {

using test_constants::kFirmwarePassword;
using test_constants::kUnitPassword;

using testing::RawConsole;

// The smallest image the check takes: the header with its magic and tag,
// no payload, and the check word 0.
std::string GoodImage() {
  std::vector<uint32_t> words(65, 0);
  words[0] = 0x564C4F4D;
  words[37] = 0x3255444F;
  return std::string(reinterpret_cast<const char*>(words.data()),
                     words.size() * 4);
}

struct DialogueCase {
  const char* name;
  std::string image;  // empty: no file
  const char* password;
  const char* reply;  // a regular expression for what follows the echo
};

void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.name; }

class FirmwareDialogue : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(FirmwareDialogue, AnswersInTheFormTheInstallReads) {
  const std::filesystem::path root =
      std::filesystem::path(::testing::TempDir()) /
      ("odu_sim_ftp_" + std::to_string(::getpid()) + "_" + GetParam().name);
  std::filesystem::create_directories(root / "ramdisk" / "tmp");
  if (!GetParam().image.empty())
    std::ofstream(root / "ramdisk" / "tmp" / "system.bin", std::ios::binary)
        << GetParam().image;
  Options options;
  options.ftpRoot = root.string();
  auto sim = testing::StartSim(options);
  ASSERT_NE(sim, nullptr);
  auto c = RawConsole::Tcp(sim->telnetPort());
  ASSERT_NE(c, nullptr);
  c->Login(kUnitPassword);
  c->Send("DLFIRM\n");
  EXPECT_EQ(c->ReadThrough("Password: "), "DLFIRM\r\nPassword: ");
  const std::string password = GetParam().password;
  c->Send(password + "\n");
  EXPECT_EQ(c->ReadThrough("\r\n"), password + "\r\n");
  const std::string reply = c->ReadThrough("ODU> ");
  EXPECT_TRUE(std::regex_match(reply, std::regex(GetParam().reply))) << reply;
  EXPECT_EQ(c->Command("APM 15"), "15: 00000005\r\nODU> ")
      << "the console goes on";
  sim.reset();
  std::filesystem::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(
    Images, FirmwareDialogue,
    ::testing::Values(
        DialogueCase{"Installed", GoodImage(), kFirmwarePassword,
                     R"((Writing flash \(\d+%\)\r\n){11})"
                     R"(Firmware installed, restart pending\r\nODU> )"},
        DialogueCase{"NoImage", "", kFirmwarePassword,
                     R"(system\.bin: not found\r\nODU> )"},
        DialogueCase{"BadImage", std::string(260, 'x'), kFirmwarePassword,
                     R"(! 3: bad image\r\nODU> )"},
        DialogueCase{"WrongPassword", GoodImage(), "maple",
                     R"(! 5: access denied\r\nODU> )"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace odusim
