// The default fill ("*") with a real message-only window: the library counts
// 120 positions a second apart before it reads the unit's reply, so the call
// lasts two minutes. It resets its unit, so it gets one of its own:
// run_with_sim.sh runs it in a program of its own, beside the rest of the
// suite, against a second simulated unit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_unit.h"

namespace {

using win32test::Connection;
using win32test::MessageWindow;
using win32test::ReceivedMessage;
using win32test::ScopedEnv;
using win32test::SimUnit;

constexpr UINT kProgress = WM_APP + 41;

TEST(DefaultFillWithAWindow, CountsTheProgressThenRestoresTheDefaults) {
  ASSERT_SIM_UNIT();
  const std::string fillPort = win32test::Env("ODU_TEST_FILL_TELNET_PORT");
  ASSERT_FALSE(fillPort.empty()) << "run_with_sim.sh names the fill's unit";
  Dll& dll = Dll::Get();
  MessageWindow window;
  ASSERT_NE(window.hwnd(), nullptr) << GetLastError();
  Connection unit;
  {
    ScopedEnv port("ODU_TELNET_PORT", fillPort);
    ASSERT_EQ(unit.Open(ODU_CONNECTION_NETWORK, SimUnit::Password()), 0u);
  }
  char defaults[8000] = {}, text[8000] = {};
  ASSERT_EQ(dll.odu_GetUserText(unit.handle(), defaults, sizeof defaults), 0u);
  ASSERT_EQ(dll.odu_SetUserText(unit.handle(), "overwritten by the fill"), 0u);

  window.insideCall = true;
  EXPECT_EQ(
      dll.odu_UpdateFirmware(unit.handle(), "*", window.hwnd(), kProgress), 0u);
  window.insideCall = false;

  // The range 0 to 120, positions 0 to 119 (never 120), the range 0 to 0.
  std::vector<std::string> expected = {"range 0-120"};
  for (int i = 0; i < 120; ++i) expected.push_back("pos " + std::to_string(i));
  expected.push_back("range 0-0");
  std::vector<std::string> got;
  for (const ReceivedMessage& m : window.receivedInsideCall) {
    if (m.message != kProgress) continue;
    got.push_back(m.wParam == 1
                      ? "range " + std::to_string(LOWORD(m.lParam)) + "-" +
                            std::to_string(HIWORD(m.lParam))
                      : "pos " + std::to_string(static_cast<long>(m.lParam)));
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(window.received.size(), window.receivedInsideCall.size());

  ASSERT_EQ(dll.odu_GetUserText(unit.handle(), text, sizeof text), 0u);
  EXPECT_STREQ(text, defaults);
  OduStatus s{};
  ASSERT_EQ(dll.odu_GetStatus(unit.handle(), &s), 0u);
  EXPECT_EQ(s.count, 0) << "the fill resets the unit first";
}

}  // namespace
