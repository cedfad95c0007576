// Firmware through the export against the simulated unit: the image goes to
// a real FTP server (pyftpdlib) that serves the unit's FTP folder, "DLFIRM"
// installs it, and the progress reaches a window; the default fill resets
// the unit's memory words on a fake clock.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/fake_services.h"
#include "common/ftp_server.h"
#include "common/library_services.h"
#include "common/loopback_peer.h"
#include "common/sim_fixture.h"
#include "common/temp_folder.h"
#include "common/test_constants.h"
#include "integration/unit_session.h"
#include "rv4410.h"
#include "sim/unit_state.h"

namespace rv4410::testing {
namespace {

using odusim::Options;
using odusim::testing::StartSim;

constexpr uint32_t kMessage = 0x0401;
constexpr char kInstallPassword[] = "fw-Secret-7";

// Progress messages and the library's sleeps, in the order they happened.
using Events = std::vector<std::string>;

std::string Range(int low, int high) {
  return "range " + std::to_string(low) + ".." + std::to_string(high);
}
std::string Pos(int position) { return "pos " + std::to_string(position); }
constexpr char kSecond[] = "sleep 1000";

class ProgressWindow {
 public:
  explicit ProgressWindow(Events* events) : events_(events) {
    handle_ = odu_CreateProgressWindow(&Proc, this);
  }
  ~ProgressWindow() { odu_DestroyProgressWindow(handle_); }
  HWND handle() const { return handle_; }

 private:
  static void Proc(void* context, uint32_t message, uintptr_t wParam,
                   intptr_t lParam) {
    auto* self = static_cast<ProgressWindow*>(context);
    if (message != kMessage)
      self->events_->push_back("message " + std::to_string(message));
    else if (wParam == 1)
      self->events_->push_back(Range(static_cast<int>(lParam & 0xFFFF),
                                     static_cast<int>(lParam >> 16)));
    else
      self->events_->push_back(Pos(static_cast<int>(lParam)));
  }
  Events* events_;
  HWND handle_ = nullptr;
};

void PutWord(std::string* bytes, uint32_t w) {
  for (int shift = 0; shift < 32; shift += 8)
    bytes->push_back(static_cast<char>(w >> shift & 0xFF));
}

// A valid image whose body holds line ends, NUL and high bytes, which an
// ASCII-type transfer would change; the checksum word makes the body sum 0.
std::string ValidImage() {
  constexpr uint32_t kBodyWords = 40000;
  std::vector<uint32_t> header(64, 0);
  header[0] = 0x564C4F4D;  // "MOLV"
  header[2] = kBodyWords * 4;
  header[37] = 0x3255444F;  // "ODU2"
  std::string bytes;
  for (uint32_t w : header) PutWord(&bytes, w);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < kBodyWords; ++i) {
    const uint32_t w = i % 3 == 0 ? 0xFF0A0D0Au : i * 2654435761u;
    PutWord(&bytes, w);
    sum += w;
  }
  PutWord(&bytes, 0u - sum);
  return bytes;
}

// The unit's progress lines "Writing flash (0%)" to "(100%)", each plus 10.
Events InstallEvents() {
  Events events = {Range(0, 110), Range(0, 110), Pos(5), Pos(10)};
  for (int percent = 0; percent <= 100; percent += 10)
    events.push_back(Pos(percent + 10));
  events.push_back(Range(0, 0));
  return events;
}

const Events kRefusedBeforeDlfirm = {Range(0, 110), Range(0, 110), Pos(5),
                                     Pos(10), Range(0, 0)};

struct InstallCase {
  const char* name;
  bool validImage;
  bool unitFolder;       // ramdisk/tmp exists under the FTP server's root
  bool unitReadsUpload;  // the unit installs from the FTP server's root
  bool storeRefused;     // system.bin on the server is a folder
  const char* libraryPassword;
  bool ftpListening;
  uint32_t result;
  bool stored;  // system.bin arrived
  bool dlfirm;  // the install dialogue ran
  Events events;
};

TEST(FirmwareOnTheUnit, UploadsByteForByteThenInstallsOrSaysWhyNot) {
  const InstallCase cases[] = {
      {"installed", true, true, true, false, kInstallPassword, true, 0, true,
       true, InstallEvents()},
      {"wrong FTP password", true, true, true, false, "wrong", true, 12015,
       false, false, kRefusedBeforeDlfirm},
      {"no FTP server listening", true, true, true, false, kInstallPassword,
       false, 12029, false, false, kRefusedBeforeDlfirm},
      {"missing ramdisk/tmp", true, false, true, false, kInstallPassword, true,
       12003, false, false, kRefusedBeforeDlfirm},
      // The directory change succeeds and only the store fails: DLFIRM must
      // not install whatever the unit holds.
      {"store refused", true, true, true, true, kInstallPassword, true, 12003,
       false, false, kRefusedBeforeDlfirm},
      {"bad image refused by the check", false, true, true, false,
       kInstallPassword, true, ODU_ERROR_INVALID_DATA, false, false,
       kRefusedBeforeDlfirm},
      // The unit answers "system.bin: not found"; the rest of that line must
      // not spoil the next command.
      {"unit finds no system.bin", true, true, false, false, kInstallPassword,
       true, ODU_ERROR_FILE_NOT_FOUND, true, true, kRefusedBeforeDlfirm},
  };
  const std::string image = ValidImage();
  for (const InstallCase& c : cases) {
    TempFolder folder("fwunit");
    const std::string root = folder.path() + "/ftp";
    ::mkdir(root.c_str(), 0755);
    if (c.unitFolder) {
      ::mkdir((root + "/ramdisk").c_str(), 0755);
      ::mkdir((root + "/ramdisk/tmp").c_str(), 0755);
    }
    const std::string stored = root + "/ramdisk/tmp/system.bin";
    if (c.storeRefused) ::mkdir(stored.c_str(), 0755);
    const std::string file = folder.path() + "/image.bin";
    std::string local = image;
    if (!c.validImage) local[local.size() - 1] ^= 1;  // checksum off by one
    std::ofstream(file, std::ios::binary) << local;

    // The account starts in its home folder, as on the unit.
    FtpServer ftp(root, test_constants::kFirmwareUser, kInstallPassword,
                  "/root");
    ASSERT_NE(ftp.port(), 0) << "pyftpdlib did not start";
    UnitTranscript unitTrace("firmware");
    const std::string libraryTrace = folder.path() + "/library.trace";
    Options options;
    options.password = kUnitPassword;
    options.firmwarePassword = kInstallPassword;
    options.ftpRoot = c.unitReadsUpload ? root : folder.path();
    options.tracePath = unitTrace.path();
    auto sim = StartSim(options);
    ASSERT_NE(sim, nullptr) << c.name;

    SimFakes fakes;
    fakes.environment
        .Set("ODU_FTP_PORT",
             std::to_string(c.ftpListening ? ftp.port() : PortWithNoListener()))
        .Set("ODU_FIRMWARE_PASSWORD", c.libraryPassword)
        .Set("ODU_TRACE", libraryTrace);
    Events events;
    uint32_t result = 0;
    {
      UnitSession unit;
      ASSERT_EQ(unit.result(), 0u) << c.name;
      ProgressWindow window(&events);
      result = odu_UpdateFirmware(unit.handle(), file.c_str(), window.handle(),
                                  kMessage);
      OduStatus status{};
      EXPECT_EQ(odu_GetStatus(unit.handle(), &status), 0u) << c.name;
    }
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(events, c.events) << c.name;

    struct stat info {};
    const bool exists = ::stat(stored.c_str(), &info) == 0;
    if (c.stored) {
      EXPECT_TRUE(ReadAll(stored) == image) << c.name;
    } else {
      EXPECT_EQ(exists, c.storeRefused) << c.name;
    }
    const uint32_t installs =
        sim->WithState([](odusim::UnitState& s) { return s.firmwareInstalls; });
    EXPECT_EQ(installs, c.result == 0 ? 1u : 0u) << c.name;
    const std::string dialogue = c.dlfirm ? "DLFIRM\n****\n" : "";
    EXPECT_EQ(unitTrace.ReceivedLines(),
              "odu\n****\n" + dialogue + "STATUS\nLOGOUT\n")
        << c.name;
    const std::string libraryText = ReadAll(libraryTrace);
    EXPECT_NE(libraryText.find("ODU> "), std::string::npos) << c.name;
    EXPECT_EQ(libraryText.find(c.libraryPassword), std::string::npos) << c.name;
  }
}

// The events from the first progress message on: a serial line's own pauses
// between lines come before it.
Events FromFirstMessage(const Events& events) {
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i].rfind("sleep ", 0) != 0)
      return Events(events.begin() + static_cast<long>(i), events.end());
  return {};
}

Events FillEvents() {
  Events events = {Range(0, 120)};
  for (int i = 0; i < 120; ++i) {
    events.push_back(Pos(i));
    events.push_back(kSecond);
  }
  events.push_back(Range(0, 0));
  return events;
}

TEST(FirmwareOnTheUnit, DefaultFillResetsTheUnitAndCountsTwoMinutes) {
  const struct {
    const char* name;
    int32_t kind;
    bool window;
    bool slowUnit;  // silent for longer than the ordinary bound
  } cases[] = {
      {"network, window", ODU_CONNECTION_NETWORK, true, false},
      {"network, no window", ODU_CONNECTION_NETWORK, false, false},
      {"USB serial, window", ODU_CONNECTION_USB, true, false},
      {"USB serial, slow unit", ODU_CONNECTION_USB, false, true},
  };
  for (const auto& c : cases) {
    UnitTranscript unitTrace("fill");
    Options options;
    options.password = kUnitPassword;
    options.serial = c.kind == ODU_CONNECTION_USB;
    options.tracePath = unitTrace.path();
    options.faults.slowLongOpSeconds = c.slowUnit ? 1 : 0;
    auto sim = StartSim(options);
    ASSERT_NE(sim, nullptr) << c.name;
    SimFakes fakes;
    fakes.environment.Set("ODU_TIMEOUT_MS", c.slowUnit ? "200" : "3000")
        .Set("ODU_LONG_TIMEOUT_MS", "5000");
    std::array<uint32_t, odusim::kMemoryWords> defaults{};
    odusim::FillDefaultWords(&defaults);

    int32_t handle = 0;
    ASSERT_EQ(odu_Open(&handle, c.kind, kUnitAddress, kUnitPassword), 0u)
        << c.name;
    ASSERT_EQ(odu_SetUserText(handle, "replaced by the fill"), 0u) << c.name;
    ASSERT_EQ(odu_Start(handle, 1766400000), 0u) << c.name;
    Events events;
    uint32_t result = 0;
    {
      // The call's sleeps take no time and go into the events.
      FakeClock clock(1766400000);
      clock.onSleep = [&events](int ms) {
        events.push_back("sleep " + std::to_string(ms));
      };
      ScopedLibraryClock useClock(&clock);
      ProgressWindow window(&events);
      result = odu_UpdateFirmware(
          handle, "*", c.window ? window.handle() : nullptr, kMessage);
    }
    EXPECT_EQ(odu_Close(handle), 0u) << c.name;
    EXPECT_EQ(result, 0u) << c.name;
    EXPECT_EQ(FromFirstMessage(events), c.window ? FillEvents() : Events())
        << c.name;
    if (!c.window) {
      EXPECT_EQ(std::count(events.begin(), events.end(), kSecond), 0)
          << c.name << ": waited without a window";
    }
    sim->WithState([&](odusim::UnitState& s) {
      EXPECT_TRUE(s.words == defaults) << c.name;
      EXPECT_FALSE(s.started) << c.name;
      EXPECT_EQ(s.count, 0u) << c.name;
    });
    const std::string lines = unitTrace.ReceivedLines();
    EXPECT_NE(lines.find("\nRESET\nFILLSRAMDEFAULT\n"), std::string::npos)
        << c.name << ": " << lines;
  }
}

}  // namespace
}  // namespace rv4410::testing
