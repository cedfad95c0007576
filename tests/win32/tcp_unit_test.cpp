// The DLL against the native simulated unit over Wine's Winsock: every
// group of operations a host uses on a network connection. The tests share
// one unit; each puts back what it changes, and the one that empties the log
// comes last.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "sim_unit.h"

namespace {

using win32test::Connection;
using win32test::Field;
using win32test::SimUnit;

// A fresh simulated unit logs one record a minute from 2024-01-01 UTC.
constexpr int32_t kFirstRecordTime = 1704067200;

// The same unit answers on both consoles: a range read over the COM port
// must give, slot for slot, what the Telnet console gives. The range wraps
// past the ring's last slot, and slots outside it keep what was there.
// Defined before TcpUnit, whose last test empties the log.
TEST(LogOverBothConsoles, SerialRangeMatchesTheNetworkConsole) {
  ASSERT_SIM_UNIT();
  Dll& dll = Dll::Get();
  const uint32_t start = LogRingSize - 100, count = 200;
  Connection serial, network;
  ASSERT_EQ(serial.Open(ODU_CONNECTION_USB, SimUnit::Password()), 0u);
  ASSERT_EQ(network.Open(ODU_CONNECTION_NETWORK, SimUnit::Password()), 0u);
  OduStatus s{};
  ASSERT_EQ(dll.odu_GetStatus(serial.handle(), &s), 0u);
  ASSERT_EQ(s.count, LogRingSize) << "an earlier test emptied the log";

  OduPhdRecord untouched;
  std::memset(&untouched, 0xA5, sizeof untouched);
  std::vector<OduPhdRecord> overSerial(LogRingSize, untouched),
      overNetwork(LogRingSize, untouched);
  ASSERT_EQ(dll.odu_GetPHD(serial.handle(), overSerial.data(), start, count),
            0u);
  ASSERT_EQ(dll.odu_GetPHD(network.handle(), overNetwork.data(), start, count),
            0u);
  int differing = 0;
  for (uint32_t i = 0; i < LogRingSize; ++i) {
    const bool inRange = i >= start || i < (start + count) % LogRingSize;
    const bool same =
        std::memcmp(&overSerial[i], &overNetwork[i], sizeof untouched) == 0;
    const bool kept =
        std::memcmp(&overSerial[i], &untouched, sizeof untouched) == 0;
    if ((!same || kept == inRange) && ++differing <= 5)
      ADD_FAILURE() << "slot " << i << (inRange ? " (read)" : " (not read)")
                    << ": time " << overSerial[i].time << " over serial, "
                    << overNetwork[i].time << " over the network";
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(overSerial[0].time, kFirstRecordTime);
}

class TcpUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_SIM_UNIT();
    ASSERT_EQ(unit.Open(ODU_CONNECTION_NETWORK, SimUnit::Password()), 0u);
  }
  OduStatus Status() {
    OduStatus s{};
    EXPECT_EQ(dll.odu_GetStatus(unit.handle(), &s), 0u);
    return s;
  }
  Dll& dll = Dll::Get();
  Connection unit;
};

TEST_F(TcpUnit, OpenRefusesAWrongPasswordAndAnUnknownHandle) {
  Connection other;
  EXPECT_EQ(other.Open(ODU_CONNECTION_NETWORK, "not-the-password"), 86u);
  OduStatus s{};
  EXPECT_EQ(dll.odu_GetStatus(unit.handle() + 1, &s), 6u);
}

TEST_F(TcpUnit, StatusDescribesTheUnit) {
  const OduStatus s = Status();
  EXPECT_EQ(Field(s.model), "RV44-10");
  EXPECT_EQ(Field(s.password), SimUnit::Password());
  EXPECT_EQ(s.count, LogRingSize);
  EXPECT_EQ(s.measurement, 0);
  // The unit's clock is the host's: a few seconds at most apart.
  const int32_t now = static_cast<int32_t>(std::time(nullptr));
  EXPECT_LE(std::abs(s.time - now), 5) << s.time << " vs " << now;
}

// The whole ring in one call, then again starting at its middle so that the
// read wraps: every slot carries its own record, dated in UTC.
TEST_F(TcpUnit, FullLogDownloadFillsEverySlot) {
  ASSERT_EQ(Status().count, LogRingSize) << "an earlier test emptied the log";
  std::vector<OduPhdRecord> whole(LogRingSize), wrapped(LogRingSize);
  ASSERT_EQ(dll.odu_GetPHD(unit.handle(), whole.data(), 0, LogRingSize), 0u);
  ASSERT_EQ(dll.odu_GetPHD(unit.handle(), wrapped.data(), LogRingSize / 2,
                           LogRingSize),
            0u);
  int mismatches = 0;
  for (uint32_t i = 0; i < LogRingSize; ++i) {
    const int32_t expected = kFirstRecordTime + 60 * static_cast<int32_t>(i);
    if (whole[i].time != expected && ++mismatches <= 5)
      ADD_FAILURE() << "slot " << i << ": time " << whole[i].time;
    if (std::memcmp(&whole[i], &wrapped[i], sizeof whole[i]) != 0 &&
        ++mismatches <= 5)
      ADD_FAILURE() << "slot " << i << " differs between the two reads";
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(TcpUnit, UserTextRoundTrips) {
  std::vector<char> before(8000), after(8000);
  ASSERT_EQ(dll.odu_GetUserText(unit.handle(), before.data(), 8000), 0u);
  // Longer than one console line: the text spans many memory words.
  std::string text = "Station 7, mast north; ";
  while (text.size() < 600) text += "calibrated 2026-12-01 by the lab. ";
  ASSERT_EQ(dll.odu_SetUserText(unit.handle(), text.c_str()), 0u);
  ASSERT_EQ(dll.odu_GetUserText(unit.handle(), after.data(), 8000), 0u);
  EXPECT_EQ(std::string(after.data()), text);
  EXPECT_EQ(dll.odu_SetUserText(unit.handle(), before.data()), 0u);
}

TEST_F(TcpUnit, SensorsRoundTripWithTheirChecksums) {
  OduSensor before[6], changed[6], after[6];
  ASSERT_EQ(dll.odu_GetSensor(unit.handle(), before), 0u);
  for (const OduSensor& s : before) EXPECT_EQ(dll.odu_CheckSensorSum(&s), 0u);
  std::memcpy(changed, before, sizeof before);
  changed[2].gain = 1.25f;
  changed[2].offset = -3.5f;
  changed[2].zeroCode = 0x1234;
  ASSERT_EQ(dll.odu_SetSensorSum(&changed[2]), 0u);
  ASSERT_EQ(dll.odu_SetSensor(unit.handle(), changed), 0u);
  ASSERT_EQ(dll.odu_GetSensor(unit.handle(), after), 0u);
  EXPECT_EQ(std::memcmp(after, changed, sizeof after), 0);
  EXPECT_EQ(dll.odu_SetSensor(unit.handle(), before), 0u);
}

TEST_F(TcpUnit, SettingsShowInTheStatus) {
  const OduStatus before = Status();
  OduIpSettings ip{inet_addr("10.20.30.40"), inet_addr("255.255.0.0"),
                   inet_addr("10.20.0.1"), 1};
  ASSERT_EQ(dll.odu_SetIpAddress(unit.handle(), &ip), 0u);
  ASSERT_EQ(dll.odu_SetNtpServer(unit.handle(), "ntp.example.org"), 0u);
  ASSERT_EQ(dll.odu_SetPeriod(unit.handle(), 900), 0u);
  ASSERT_EQ(dll.odu_SetMode(unit.handle(), before.mode ? 0 : 1), 0u);
  ASSERT_EQ(dll.odu_SetPfail(unit.handle(), before.pfail ? 0 : 1), 0u);
  ASSERT_EQ(dll.odu_SetFanCtrl(unit.handle(), 1), 0u);
  ASSERT_EQ(dll.odu_SetTime(unit.handle(), 1800000000), 0u);
  OduStatus s = Status();
  EXPECT_EQ(s.ipAddress, ip.ipAddress);
  EXPECT_EQ(s.subnetMask, ip.subnetMask);
  EXPECT_EQ(s.defaultGateway, ip.defaultGateway);
  EXPECT_EQ(s.dhcp, 1);
  EXPECT_EQ(Field(s.ntpServer), "ntp.example.org");
  EXPECT_EQ(s.period, 900);
  EXPECT_EQ(s.mode, before.mode ? 0 : 1);
  EXPECT_EQ(s.pfail, before.pfail ? 0 : 1);
  EXPECT_EQ(s.fan, 1);
  EXPECT_GE(s.time, 1800000000);
  EXPECT_LE(s.time, 1800000000 + 5);

  // A new console password holds for the next login, and the old one no
  // longer does.
  const std::string password = SimUnit::Password();
  ASSERT_EQ(dll.odu_SetPassword(unit.handle(), "changed-pw"), 0u);
  EXPECT_EQ(unit.Open(ODU_CONNECTION_NETWORK, password), 86u);
  ASSERT_EQ(unit.Open(ODU_CONNECTION_NETWORK, "changed-pw"), 0u);
  EXPECT_EQ(dll.odu_SetPassword(unit.handle(), password.c_str()), 0u);

  OduIpSettings old{before.ipAddress, before.subnetMask, before.defaultGateway,
                    static_cast<uint32_t>(before.dhcp)};
  EXPECT_EQ(dll.odu_SetIpAddress(unit.handle(), &old), 0u);
  EXPECT_EQ(
      dll.odu_SetNtpServer(unit.handle(), Field(before.ntpServer).c_str()), 0u);
  EXPECT_EQ(dll.odu_SetPeriod(unit.handle(), before.period), 0u);
  EXPECT_EQ(dll.odu_SetMode(unit.handle(), before.mode), 0u);
  EXPECT_EQ(dll.odu_SetPfail(unit.handle(), before.pfail), 0u);
  EXPECT_EQ(dll.odu_SetFanCtrl(unit.handle(), before.fan), 0u);
  EXPECT_EQ(
      dll.odu_SetTime(unit.handle(), static_cast<int32_t>(std::time(nullptr))),
      0u);
}

// Empties the log: defined last, so it runs after the download.
TEST_F(TcpUnit, ControlCommandsChangeTheUnit) {
  ASSERT_EQ(dll.odu_Start(unit.handle(), 1), 0u);
  EXPECT_EQ(Status().measurement, 1);
  ASSERT_EQ(dll.odu_Stop(unit.handle()), 0u);
  EXPECT_EQ(Status().measurement, 0);

  OduPhdRecord measured{};
  ASSERT_EQ(dll.odu_MeasurePHD(unit.handle(), &measured), 0u);
  EXPECT_LE(std::abs(measured.time - static_cast<int32_t>(std::time(nullptr))),
            5);

  // Flash keeps the user text through a change.
  ASSERT_EQ(dll.odu_SetUserText(unit.handle(), "kept in flash"), 0u);
  ASSERT_EQ(dll.odu_SaveToFlash(unit.handle()), 0u);
  ASSERT_EQ(dll.odu_SetUserText(unit.handle(), "changed after"), 0u);
  ASSERT_EQ(dll.odu_RestorFromFlash(unit.handle()), 0u);
  char text[8000] = {};
  ASSERT_EQ(dll.odu_GetUserText(unit.handle(), text, sizeof text), 0u);
  EXPECT_STREQ(text, "kept in flash");

  ASSERT_EQ(dll.odu_SetPeriod(unit.handle(), 77), 0u);
  ASSERT_EQ(dll.odu_Factory(unit.handle()), 0u);
  EXPECT_NE(Status().period, 77);
  ASSERT_EQ(dll.odu_Reset(unit.handle()), 0u);
  EXPECT_EQ(Status().count, 0);

  // The default fill with a handle that is no window: no message, no wait,
  // and the unit's memory words are its defaults again.
  char defaults[8000] = {};
  ASSERT_EQ(dll.odu_GetUserText(unit.handle(), defaults, sizeof defaults), 0u);
  ASSERT_EQ(dll.odu_SetUserText(unit.handle(), "overwritten by the fill"), 0u);
  ASSERT_EQ(dll.odu_UpdateFirmware(unit.handle(), "*",
                                   reinterpret_cast<HWND>(0x1234), WM_APP),
            0u);
  ASSERT_EQ(dll.odu_GetUserText(unit.handle(), text, sizeof text), 0u);
  EXPECT_STREQ(text, defaults);

  // The unit ends the session as it restarts; a new one logs in again.
  EXPECT_EQ(dll.odu_Reboot(unit.handle()), 0u);
  OduStatus s{};
  EXPECT_NE(dll.odu_GetStatus(unit.handle(), &s), 0u);
  ASSERT_EQ(unit.Open(ODU_CONNECTION_NETWORK, SimUnit::Password()), 0u);
  EXPECT_EQ(Status().count, 0);
}

// Peers that a unit's console could turn into (hostile_units.py): each open
// ends with its code within the short bounds set here, over Wine's Winsock
// as natively.
TEST(HostileNetworkUnit, OpenEndsWithACode) {
  ASSERT_SIM_UNIT();
  const std::string ports = win32test::Env("ODU_TEST_HOSTILE_PORTS");
  int silent = 0, drip = 0, closed = 0;
  ASSERT_EQ(std::sscanf(ports.c_str(), "silent=%d drip=%d closed=%d", &silent,
                        &drip, &closed),
            3)
      << "ODU_TEST_HOSTILE_PORTS=" << ports;
  const struct Case {
    const char* name;
    int port;
    uint32_t result;
  } cases[] = {
      {"a peer that never answers", silent, 1460},
      // Every byte within its bound: only the call's low-speed limit ends
      // the login.
      {"a peer that drips its banner", drip, 1460},
      {"a port that refuses", closed, 10061},
  };
  win32test::ScopedEnv bound("ODU_TIMEOUT_MS", "500");
  win32test::ScopedEnv limit("ODU_LOW_SPEED_LIMIT", "100");
  win32test::ScopedEnv window("ODU_LOW_SPEED_TIME_MS", "1500");
  for (const Case& c : cases) {
    const std::string target = "127.0.0.1:" + std::to_string(c.port);
    int32_t handle = 0;
    EXPECT_EQ(Dll::Get().odu_Open(&handle, ODU_CONNECTION_NETWORK,
                                  target.c_str(), SimUnit::Password().c_str()),
              c.result)
        << c.name;
    if (handle != 0) Dll::Get().odu_Close(handle);
  }
}

}  // namespace
