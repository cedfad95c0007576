// Firmware installation through the DLL under Wine: the image goes up by
// WinInet (active mode) to a real FTP server that serves the simulated
// unit's FTP root, then DLFIRM installs it, and the progress arrives at a
// real message-only window during the call.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim_unit.h"

namespace {

using win32test::Connection;
using win32test::MessageWindow;
using win32test::ReceivedMessage;
using win32test::ScopedEnv;
using win32test::SimUnit;

constexpr UINT kProgress = WM_APP + 40;

// Magic, tag, a body of binary bytes (line ends, NUL, 0xFF: a text-mode
// transfer would change them) and its checksum word.
std::string ValidImage() {
  std::vector<uint32_t> words(64, 0);
  words[0] = 0x564C4F4D;   // "MOLV"
  words[37] = 0x3255444F;  // "ODU2"
  const uint32_t bodyWords = 16384;
  words[2] = bodyWords * 4;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < bodyWords; ++i) {
    const uint32_t w = i % 3 == 0 ? 0x0A0D0A0Du : i * 2654435761u;
    words.push_back(w);
    sum += w;
  }
  words.push_back(0u - sum);
  return std::string(reinterpret_cast<const char*>(words.data()),
                     words.size() * sizeof(uint32_t));
}

std::string TempFile(const char* name, const std::string& bytes) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string path = std::string(temp) + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Progress as text: "range lo-hi" or "pos n".
std::vector<std::string> Progress(const std::vector<ReceivedMessage>& got) {
  std::vector<std::string> out;
  for (const ReceivedMessage& m : got) {
    if (m.message != kProgress) continue;
    if (m.wParam == 1)
      out.push_back("range " + std::to_string(LOWORD(m.lParam)) + "-" +
                    std::to_string(HIWORD(m.lParam)));
    else
      out.push_back("pos " + std::to_string(static_cast<long>(m.lParam)));
  }
  return out;
}

class FirmwareUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_SIM_UNIT();
    ASSERT_FALSE(SimUnit::FtpRoot().empty());
    ASSERT_NE(window.hwnd(), nullptr) << GetLastError();
    stored = SimUnit::FtpRoot() + "\\ramdisk\\tmp\\system.bin";
    DeleteFileA(stored.c_str());
  }
  uint32_t Install(const std::string& file) {
    Connection unit;
    const uint32_t opened =
        unit.Open(ODU_CONNECTION_NETWORK, SimUnit::Password());
    EXPECT_EQ(opened, 0u);
    if (opened != 0) return opened;
    window.insideCall = true;
    const uint32_t r = Dll::Get().odu_UpdateFirmware(
        unit.handle(), file.c_str(), window.hwnd(), kProgress);
    window.insideCall = false;
    return r;
  }
  MessageWindow window;
  std::string stored;
};

TEST_F(FirmwareUnit, UploadsAndInstallsWithProgress) {
  const std::string image = ValidImage();
  const std::string file = TempFile("rv4410_firmware.bin", image);
  ASSERT_EQ(Install(file), 0u);
  EXPECT_EQ(ReadFile(stored), image) << "stored byte for byte";

  // The unit reports 0% to 100% in steps of 10.
  std::vector<std::string> expected = {"range 0-110", "range 0-110", "pos 5",
                                       "pos 10"};
  for (int percent = 0; percent <= 100; percent += 10)
    expected.push_back("pos " + std::to_string(percent + 10));
  expected.push_back("range 0-0");
  EXPECT_EQ(Progress(window.receivedInsideCall), expected);
  EXPECT_EQ(window.received.size(), window.receivedInsideCall.size());
  DeleteFileA(file.c_str());
}

// A server that refuses PORT: WinInet's active transfer fails, and the
// upload goes again in passive mode; ODU_FTP_PASSIVE=0 keeps it active.
TEST_F(FirmwareUnit, AServerThatRefusesActiveModeGetsTheImagePassively) {
  const std::string image = ValidImage();
  const std::string file = TempFile("rv4410_passive.bin", image);
  ScopedEnv port("ODU_FTP_PORT", win32test::Env("ODU_TEST_PASSIVE_FTP_PORT"));
  {
    ScopedEnv activeOnly("ODU_FTP_PASSIVE", "0");
    EXPECT_NE(Install(file), 0u)
        << "active only, against a passive-only server";
    EXPECT_EQ(GetFileAttributesA(stored.c_str()), INVALID_FILE_ATTRIBUTES);
  }
  ASSERT_EQ(Install(file), 0u);
  EXPECT_EQ(ReadFile(stored), image) << "stored byte for byte";
  DeleteFileA(file.c_str());
}

// The image goes missing on the unit between the transfer (position 10)
// and DLFIRM: the unit answers "system.bin: not found", and the library
// ends with 2 and still closes the progress.
TEST_F(FirmwareUnit, AnImageGoneFromTheUnitEndsTheInstallWith2) {
  const std::string file = TempFile("rv4410_gone.bin", ValidImage());
  bool uploaded = false;
  window.onMessage = [&](const ReceivedMessage& m) {
    if (m.message != kProgress || m.wParam != 0 || m.lParam != 10) return;
    uploaded = GetFileAttributesA(stored.c_str()) != INVALID_FILE_ATTRIBUTES;
    DeleteFileA(stored.c_str());
  };
  EXPECT_EQ(Install(file), 2u);
  window.onMessage = nullptr;
  EXPECT_TRUE(uploaded) << "the transfer should have stored the image";
  EXPECT_EQ(Progress(window.receivedInsideCall),
            (std::vector<std::string>{"range 0-110", "range 0-110", "pos 5",
                                      "pos 10", "range 0-0"}));
  EXPECT_EQ(window.received.size(), window.receivedInsideCall.size());
  DeleteFileA(file.c_str());
}

TEST_F(FirmwareUnit, RefusalsBeforeTheInstallStillCloseTheProgress) {
  const std::string valid = TempFile("rv4410_valid.bin", ValidImage());
  const std::string bad =
      TempFile("rv4410_bad.bin", "XXXX" + ValidImage().substr(4));
  const std::string folder = SimUnit::FtpRoot() + "\\ramdisk\\tmp";
  // A loopback port that was just free: bound, never listened on, released.
  const std::string closedPort = [] {
    win32test::Listener listener;
    return std::to_string(listener.port());
  }();
  struct Case {
    const char* name;
    std::string file;
    const char* ftpPassword;  // empty: the suite's
    const char* ftpPort;      // empty: the suite's
    bool removeFolder;        // ramdisk/tmp missing on the unit
    uint32_t result;
  } cases[] = {
      {"missing image", valid + ".missing", "", "", false, 2},
      {"bad image", bad, "", "", false, 13},
      // WinInet's numbers, the ones the Linux build gives too.
      {"FTP login refused", valid, "not-the-ftp-password", "", false, 12015},
      {"no FTP server", valid, "", closedPort.c_str(), false, 12029},
      {"no ramdisk/tmp", valid, "", "", true, 12003},
  };
  for (const Case& c : cases) {
    ScopedEnv password("ODU_FIRMWARE_PASSWORD",
                       *c.ftpPassword
                           ? c.ftpPassword
                           : win32test::Env("ODU_FIRMWARE_PASSWORD"));
    ScopedEnv port("ODU_FTP_PORT",
                   *c.ftpPort ? c.ftpPort : win32test::Env("ODU_FTP_PORT"));
    if (c.removeFolder) {
      ASSERT_TRUE(RemoveDirectoryA(folder.c_str())) << GetLastError();
    }
    window.received.clear();
    window.receivedInsideCall.clear();
    EXPECT_EQ(Install(c.file), c.result) << c.name;
    if (c.removeFolder) {
      ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    }
    EXPECT_EQ(Progress(window.receivedInsideCall),
              (std::vector<std::string>{"range 0-110", "range 0-110", "pos 5",
                                        "pos 10", "range 0-0"}))
        << c.name;
    EXPECT_EQ(GetFileAttributesA(stored.c_str()), INVALID_FILE_ATTRIBUTES)
        << c.name << ": nothing may reach the unit";
  }
  DeleteFileA(valid.c_str());
  DeleteFileA(bad.c_str());
}

}  // namespace

namespace {

// The image check opens the file as Windows does: exclusively, with the
// system's own error numbers, which Wine's file sharing enforces.
TEST(FirmwareFileCheck, AnswersWithTheSystemsNumbers) {
  ASSERT_NE(Dll::Get().module(), nullptr);
  std::string image = ValidImage();
  image[4 * 38] = 0x26;  // handed back as the first word
  image[4 * 4] = 0x44;   // and the second
  const std::string valid = TempFile("rv4410_check_valid.bin", image);
  const std::string held = TempFile("rv4410_check_held.bin", image);
  HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE) << GetLastError();
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const struct {
    const char* name;
    std::string file;
    uint32_t result;
  } cases[] = {
      {"valid", valid, 0},
      {"missing file", valid + ".missing", 2},
      {"missing folder", std::string(temp) + "no-such-folder\\image.bin", 3},
      {"held open by another handle", held, 32},
      {"a folder", temp, 5},
  };
  for (const auto& c : cases) {
    int32_t first = -1, second = -1;
    EXPECT_EQ(Dll::Get().odu_CheckFirmwareFile(c.file.c_str(), &first, &second),
              c.result)
        << c.name;
    EXPECT_EQ(first, c.result == 0 ? 0x26 : -1) << c.name;
    EXPECT_EQ(second, c.result == 0 ? 0x44 : -1) << c.name;
  }
  CloseHandle(holder);
  int32_t first = 0, second = 0;
  EXPECT_EQ(Dll::Get().odu_CheckFirmwareFile(held.c_str(), &first, &second), 0u)
      << "free again once the other handle is closed";
  DeleteFileA(valid.c_str());
  DeleteFileA(held.c_str());
}

}  // namespace
