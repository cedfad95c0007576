// Commands over the USB serial connection to the simulated unit: each reply
// shape gives what the same unit gives over the network, writes reach the
// unit, a line longer than the network's limit, and the default fill.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/sim_fixture.h"
#include "common/test_connections.h"
#include "connection/odu_usb.h"
#include "integration/serial_session.h"
#include "integration/unit_session.h"
#include "rv4410.h"

namespace rv4410::testing {
namespace {

using odusim::Options;
using odusim::UnitState;
using odusim::testing::SimTest;

// Runs the library's exports on a simulated unit and checks them against the same unit's network
// replies or against its own state, which the tests set and read through WithState. Configure
// turns on the serial console and points the trace at transcript_, so a test can also check which
// lines arrived. The login and the default fill pause for whole seconds, which clock_ counts
// instead of waiting.
class SerialCommands : public SimTest {
 protected:
  void Configure(Options& options) override {
    options.serial = true;
    options.password = kUnitPassword;
    options.tracePath = transcript_.path();
    // Both consoles read one unit clock, which stands still.
    options.clock = [] { return int64_t{1767225600}; };
  }
  UnitTranscript transcript_{"serial_commands"};
  LinePauseClock clock_;
};

// Runs one export and gives its output as bytes.
using Reader = std::function<uint32_t(int32_t handle, std::string* out)>;

// Copies the objects as raw bytes, padding included, so two results match only if every byte does.
// The readers below clear their structures first, so bytes an export leaves alone compare equal.
template <class T>
std::string Bytes(const T* data, size_t count = 1) {
  return std::string(reinterpret_cast<const char*>(data), sizeof(T) * count);
}

TEST_F(SerialCommands, EveryReplyShapeReadsAsOverTheNetwork) {
  // User text that the APB blocks carry.
  sim().WithState([](UnitState& s) {
    const char text[] = "serial line check";
    // The size counts the closing NUL, so 18 bytes go in and the text ends there, whatever the
    // memory held before.
    std::memcpy(&s.words[odusim::kUserTextAddress], text, sizeof text);
    return 0;
  });
  const std::pair<const char*, Reader> readers[] = {
      {"STATUS",
       [](int32_t h, std::string* out) {
         OduStatus status{};
         uint32_t r = odu_GetStatus(h, &status);
         *out = Bytes(&status);
         return r;
       }},
      {"LOG",
       [](int32_t h, std::string* out) {
         // The export stores each record at its ring index, so the buffer spans the whole ring and
         // the 25 records from slot 40 land in elements 40 to 64.
         std::vector<OduPhdRecord> records(LogRingSize);
         uint32_t r = odu_GetPHD(h, records.data(), 40, 25);
         *out = Bytes(records.data() + 40, 25);
         return r;
       }},
      {"MEASURE",
       [](int32_t h, std::string* out) {
         OduPhdRecord record{};
         uint32_t r = odu_MeasurePHD(h, &record);
         *out = Bytes(&record);
         return r;
       }},
      {"APB calibration",
       [](int32_t h, std::string* out) {
         OduSensor sensors[6] = {};
         uint32_t r = odu_GetSensor(h, sensors);
         *out = Bytes(sensors, 6);
         return r;
       }},
      {"APB user text",
       [](int32_t h, std::string* out) {
         // Filled with 0x7f, not zeros: the string taken from it ends in the right place only if
         // the export writes the terminator itself.
         std::vector<char> text(8192, '\x7f');
         uint32_t r =
             odu_GetUserText(h, text.data(), static_cast<int32_t>(text.size()));
         *out = text.data();
         return r;
       }},
  };
  UnitSession network;
  SerialSession serial;
  ASSERT_EQ(network.result(), 0u);
  ASSERT_EQ(serial.result(), 0u);
  for (const auto& [name, read] : readers) {
    std::string overNetwork, overSerial;
    ASSERT_EQ(read(network.handle(), &overNetwork), 0u) << name;
    EXPECT_EQ(read(serial.handle(), &overSerial), 0u) << name;
    EXPECT_EQ(overSerial, overNetwork) << name;
  }
  // Equal replies could still be equally wrong, so the text is also checked against what was
  // stored. Index 4 is the user text row and must follow any reordering of the table.
  std::string text;
  readers[4].second(serial.handle(), &text);
  EXPECT_EQ(text, "serial line check");
}

TEST_F(SerialCommands, WritesReachTheUnit) {
  sim().WithState([](UnitState& s) {
    // With 5 and 7 the result is 0 and 12: the first word is cleared while the sum of the two
    // stays 12.
    s.words[21] = 5;
    s.words[22] = 7;
    // Set so that odu_Stop has something to change; otherwise the check for false could pass
    // without it.
    s.started = true;
    return 0;
  });
  SerialSession serial;
  ASSERT_EQ(serial.result(), 0u);
  EXPECT_EQ(odu_SetPeriod(serial.handle(), 300), 0u);
  // An empty server name reads words 21 and 22 and writes them back.
  EXPECT_EQ(odu_SetNtpServer(serial.handle(), ""), 0u);
  EXPECT_EQ(odu_Stop(serial.handle()), 0u);
  sim().WithState([](UnitState& s) {
    EXPECT_EQ(s.settings.period, 300u);
    EXPECT_EQ(s.words[21], 0u);
    EXPECT_EQ(s.words[22], 12u);
    EXPECT_FALSE(s.started);
    return 0;
  });
}

TEST_F(SerialCommands, ALineLongerThanTheNetworkLimitIsAnsweredAfterItsEcho) {
  testing::UsbUnit usb;
  ASSERT_EQ(usb.Open(nullptr, kUnitPassword), 0u);
  // The unit takes the command behind the blanks.
  const std::string command = "APM 100, 41424344";
  // The command has 17 characters, so 283 blanks bring the line to exactly 300.
  const std::string line = std::string(300 - command.size(), ' ') + command;
  EXPECT_EQ(usb.Execute(line.c_str()), 0u);
  uint32_t word = 0;
  EXPECT_EQ(usb.ReadWord(0x100, &word), 0u);
  EXPECT_EQ(word, 0x41424344u);
  EXPECT_EQ(usb.Close(), 0u);
}

struct Progress {
  std::vector<std::pair<uintptr_t, intptr_t>> messages;
};

void RecordProgress(void* context, uint32_t message, uintptr_t wParam,
                    intptr_t lParam) {
  EXPECT_EQ(message, 0x8001u);
  static_cast<Progress*>(context)->messages.emplace_back(wParam, lParam);
}

TEST_F(SerialCommands, TheDefaultFillRunsOverTheSerialLine) {
  sim().WithState([](UnitState& s) {
    s.words.fill(0x55aa55aa);
    return 0;
  });
  std::array<uint32_t, odusim::kMemoryWords> defaults{};
  odusim::FillDefaultWords(&defaults);

  SerialSession serial;
  ASSERT_EQ(serial.result(), 0u);
  // The login pauses for 1000 ms too, so its pauses are taken off the count below.
  const int loginWaits = clock_.Count(1000);
  Progress progress;
  HWND window = odu_CreateProgressWindow(RecordProgress, &progress);
  EXPECT_EQ(odu_UpdateFirmware(serial.handle(), "*", window, 0x8001), 0u);
  odu_DestroyProgressWindow(window);

  // Two minutes on the clock, one position a second, between the range and
  // the end.
  EXPECT_EQ(clock_.Count(1000) - loginWaits, 120);
  // One range message, 120 positions and one end message. This has to stop the test on a mismatch,
  // because the loop below indexes up to element 120.
  ASSERT_EQ(progress.messages.size(), 122u);
  EXPECT_EQ(progress.messages.front(),
            std::make_pair(uintptr_t{1}, intptr_t{120} << 16));
  for (int i = 0; i < 120; ++i)
    EXPECT_EQ(progress.messages[1 + i],
              std::make_pair(uintptr_t{0}, intptr_t{i}));
  EXPECT_EQ(progress.messages.back(),
            std::make_pair(uintptr_t{1}, intptr_t{0}));
  sim().WithState([&](UnitState& s) {
    EXPECT_EQ(s.words, defaults);
    return 0;
  });
  EXPECT_EQ(serial.Close(), 0u);
  // Read only after Close, which sends the LOGOUT that ends the expected text.
  EXPECT_EQ(transcript_.ReceivedLines(),
            "\nodu\n****\nRESET\nFILLSRAMDEFAULT\nLOGOUT\n");
}

}  // namespace
}  // namespace rv4410::testing
