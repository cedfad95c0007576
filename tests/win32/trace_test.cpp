// The console transcript (ODU_TRACE) on Windows: the append-only file that
// a network and a serial connection share, and the clock its lines carry.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "sim_unit.h"

namespace {

using win32test::Connection;
using win32test::ScopedEnv;
using win32test::SimUnit;

// The UTC date in the form the trace lines begin with, padded with zeros: 5 March 2024 gives
// 2024-03-05.
std::string TodayUtc() {
  SYSTEMTIME t;
  GetSystemTime(&t);
  char text[16];
  snprintf(text, sizeof text, "%04u-%02u-%02u", t.wYear, t.wMonth, t.wDay);
  return text;
}

TEST(Trace, TwoConnectionsAppendWholeMaskedLinesToOneFile) {
  ASSERT_SIM_UNIT();
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
  const std::string path = std::string(temp) + "rv4410_trace_test.log";
  // The file is only appended to, so lines left by an earlier run would be counted below.
  DeleteFileA(path.c_str());
  const std::string today = TodayUtc();
  {
    // Declared before the connections and so destroyed after them: the variable still holds the
    // path while they close.
    ScopedEnv trace("ODU_TRACE", path);
    Connection net, usb;
    ASSERT_EQ(net.Open(ODU_CONNECTION_NETWORK, SimUnit::Password()), 0u);
    ASSERT_EQ(usb.Open(ODU_CONNECTION_USB, SimUnit::Password()), 0u);
    for (int i = 0; i < 3; ++i) {
      OduStatus s{};
      ASSERT_EQ(Dll::Get().odu_GetStatus(net.handle(), &s), 0u);
      ASSERT_EQ(Dll::Get().odu_GetStatus(usb.handle(), &s), 0u);
    }
  }
  std::ifstream in(path, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), {});
  in.close();
  DeleteFileA(path.c_str());

  EXPECT_EQ(all.find(SimUnit::Password()), std::string::npos);
  // Group 1 is the date and group 2 the number in brackets that tells connections apart. The file
  // is read as binary, so getline leaves a carriage return that the pattern has to allow.
  static const std::regex line(
      R"(^(\d{4}-\d\d-\d\d)T\d\d:\d\d:\d\d\.\d{3}Z \[(\d+)\] [<>*]( .*)?\r?$)");
  std::map<std::string, int> statusLines;  // per connection
  std::istringstream lines(all);
  for (std::string text; std::getline(lines, text);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, line)) << text;
    // The date can turn over between the two readings of the clock.
    if (m[1] != today) {
      // A run begun on 2024-03-05 that passes midnight accepts lines of 2024-03-06, but no other
      // date.
      EXPECT_EQ(TodayUtc(), m[1].str()) << text;
    }
    // Three status calls on each connection must give two keys with a count of 3 each.
    if (text.find("] > STATUS") != std::string::npos) ++statusLines[m[2]];
  }
  EXPECT_EQ(statusLines.size(), 2u) << all;
  for (const auto& [connection, count] : statusLines)
    EXPECT_EQ(count, 3) << "connection " << connection;
}

}  // namespace
