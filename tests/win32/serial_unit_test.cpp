// The USB serial connection through Wine's comm API: the simulated unit's
// pty is mapped to COM ports of the prefix, and the registry keys of the
// unit's USB interface name them. run_with_sim.sh runs the discovery tests
// again as Windows XP and as Windows 98, mapping only the port that the
// version's procedure finds.
//
// Wine does not enforce two Windows rules these paths depend on: it keeps no
// registry permissions (a key opened for full access would open here too,
// where a standard user on Windows is refused), and it lets a second handle
// open a COM port that is already open (Windows answers 5). Neither can be
// seen failing under Wine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_unit.h"

namespace {

using win32test::Connection;
using win32test::Field;
using win32test::ScopedEnv;
using win32test::SimUnit;

class SerialUnit : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_SIM_UNIT(); }
  // A status read over the connection: the console works on this path.
  void ExpectAConsole(const Connection& unit) {
    OduStatus s{};
    ASSERT_EQ(dll.odu_GetStatus(unit.handle(), &s), 0u);
    EXPECT_EQ(Field(s.model), "RV44-10");
    EXPECT_EQ(Field(s.password), SimUnit::Password());
  }
  Dll& dll = Dll::Get();
};

TEST_F(SerialUnit, DiscoveryFindsThePortTheRegistryNames) {
  Connection unit;
  ASSERT_EQ(unit.Open(ODU_CONNECTION_USB, SimUnit::Password()), 0u);
  ExpectAConsole(unit);
  char text[8000] = {};
  EXPECT_EQ(dll.odu_GetUserText(unit.handle(), text, sizeof text), 0u);
  EXPECT_EQ(unit.Close(), 0u);
}

TEST_F(SerialUnit, OpensANamedPortWithoutDiscovery) {
  // Discovery would find nothing for this vendor.
  ScopedEnv vendor("ODU_USB_VENDOR_ID", "abcd");
  for (const std::string& port :
       {SimUnit::DirectPort(), SimUnit::DiscoveredPort()}) {
    ScopedEnv named("ODU_SERIAL_PORT", port);
    Connection unit;
    ASSERT_EQ(unit.Open(ODU_CONNECTION_USB, SimUnit::Password()), 0u) << port;
    ExpectAConsole(unit);
  }
}

TEST_F(SerialUnit, OpenFailures) {
  const std::string silent = SimUnit::SilentPort();
  struct Case {
    const char* name;
    const char* vendor;  // ODU_USB_VENDOR_ID, empty: the suite's
    const char* port;    // ODU_SERIAL_PORT, empty: discover
    const char* password;
    uint32_t result;
  } cases[] = {
      // No key for this vendor's device: nothing is opened.
      {"another vendor", "abcd", "", nullptr, 1118},
      {"a COM port that is not mapped", "", "\\\\.\\COM31", nullptr, 21},
      {"a wrong password, refused twice", "", "", "wrong-pw", 86},
      // The comm time-outs bound the echo read of the first line.
      {"a unit that does not answer", "", silent.c_str(), nullptr, 1460},
  };
  ScopedEnv shortBound("ODU_TIMEOUT_MS", "200");
  for (const Case& c : cases) {
    ScopedEnv vendor(
        "ODU_USB_VENDOR_ID",
        *c.vendor ? c.vendor : win32test::Env("ODU_USB_VENDOR_ID"));
    ScopedEnv port("ODU_SERIAL_PORT", c.port);
    Connection unit;
    EXPECT_EQ(unit.Open(ODU_CONNECTION_USB,
                        c.password ? c.password : SimUnit::Password()),
              c.result)
        << c.name;
  }
  // The refused logins leave a console that the next login gets through.
  // (Whether each failure closed the port cannot be seen here: Wine lets a
  // second handle open a COM port anyway.)
  Connection unit;
  ASSERT_EQ(unit.Open(ODU_CONNECTION_USB, SimUnit::Password()), 0u);
  ExpectAConsole(unit);
}

TEST_F(SerialUnit, FirmwareFromAFileIsNotOfferedAndSendsNoMessage) {
  win32test::MessageWindow window;
  ASSERT_NE(window.hwnd(), nullptr);
  Connection unit;
  ASSERT_EQ(unit.Open(ODU_CONNECTION_USB, SimUnit::Password()), 0u);
  EXPECT_EQ(dll.odu_UpdateFirmware(unit.handle(), "C:\\image.bin",
                                   window.hwnd(), WM_APP + 9),
            1u);
  EXPECT_TRUE(window.received.empty());
  ExpectAConsole(unit);
}

TEST_F(SerialUnit, UserTextRoundTrips) {
  Connection unit;
  ASSERT_EQ(unit.Open(ODU_CONNECTION_USB, SimUnit::Password()), 0u);
  std::vector<char> before(8000), after(8000);
  ASSERT_EQ(dll.odu_GetUserText(unit.handle(), before.data(), 8000), 0u);
  // Many memory words, each a command echoed back character by character.
  std::string text = "Mast south, serial console; ";
  while (text.size() < 300) text += "checked 2026-12-02, seals replaced. ";
  ASSERT_EQ(dll.odu_SetUserText(unit.handle(), text.c_str()), 0u);
  ASSERT_EQ(dll.odu_GetUserText(unit.handle(), after.data(), 8000), 0u);
  EXPECT_EQ(std::string(after.data()), text);
  EXPECT_EQ(dll.odu_SetUserText(unit.handle(), before.data()), 0u);
}

TEST_F(SerialUnit, SettingsShowInTheStatus) {
  Connection unit;
  ASSERT_EQ(unit.Open(ODU_CONNECTION_USB, SimUnit::Password()), 0u);
  OduStatus before{};
  ASSERT_EQ(dll.odu_GetStatus(unit.handle(), &before), 0u);
  ASSERT_EQ(dll.odu_SetNtpServer(unit.handle(), "time.serial.example"), 0u);
  ASSERT_EQ(dll.odu_SetPeriod(unit.handle(), before.period == 450 ? 451 : 450),
            0u);
  ASSERT_EQ(dll.odu_SetFanCtrl(unit.handle(), before.fan == 2 ? 0 : 2), 0u);
  OduStatus s{};
  ASSERT_EQ(dll.odu_GetStatus(unit.handle(), &s), 0u);
  EXPECT_EQ(Field(s.ntpServer), "time.serial.example");
  EXPECT_EQ(s.period, before.period == 450 ? 451 : 450);
  EXPECT_EQ(s.fan, before.fan == 2 ? 0 : 2);
  EXPECT_EQ(
      dll.odu_SetNtpServer(unit.handle(), Field(before.ntpServer).c_str()), 0u);
  EXPECT_EQ(dll.odu_SetPeriod(unit.handle(), before.period), 0u);
  EXPECT_EQ(dll.odu_SetFanCtrl(unit.handle(), before.fan), 0u);
}

}  // namespace
