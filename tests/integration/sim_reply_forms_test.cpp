// The forms of the unit's replies, which the library's strict readers
// depend on: a stray line, a "0x" or a ": " in the wrong place would make
// the library's tests fail for the simulator's sake, or pass for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "common/raw_console.h"
#include "common/sim_fixture.h"
#include "common/test_constants.h"
#include "rv4410.h"

namespace odusim {
namespace {

using test_constants::kUnitPassword;

using testing::RawConsole;

// date, time, six codes: never ": " inside, which would cut the line.
const std::string kRecord =
    R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d( [0-9a-f]{4}){6})";
const std::string kBlockLine = R"([0-9a-f]+: [0-9a-f]{8}( [0-9a-f]{8}){7}\r\n)";

class ReplyForms : public testing::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    console_ = RawConsole::Tcp(port());
    ASSERT_NE(console_, nullptr);
    console_->Login(kUnitPassword);
  }
  std::unique_ptr<RawConsole> console_;
};

// Each reply as a whole, after the echo and up to the prompt. The rows run
// in order on one console.
TEST_F(ReplyForms, EachCommandAnswersInTheFormItsReaderTakes) {
  const struct {
    const char* command;
    std::string reply;  // a regular expression for the whole reply
  } rows[] = {
      // settings and control: the prompt alone
      {"SETIP 192.168.0.20, 255.255.0.0, 192.168.0.1, 1", "ODU> "},
      {"PASSWORD secret", "ODU> "},
      {"NTP time.example.org", "ODU> "},
      {"PERIOD 30", "ODU> "},
      {"MODE S", "ODU> "},
      {"PFAIL H", "ODU> "},
      {"FAN R", "ODU> "},
      {"Date 2024.03.05, 07:08:09", "ODU> "},
      {"START Now", "ODU> "},
      {"STOP", "ODU> "},
      {"START -3600", "ODU> "},
      {"FBACKUP", "ODU> "},
      {"FRESTORE", "ODU> "},
      {"FACTORY", "ODU> "},
      {"FILLSRAMDEFAULT", "ODU> "},
      // memory words: bare hex, exactly
      {"APM 15", R"(15: 00000005\r\nODU> )"},
      {"APM 16, 0000abcd", "ODU> "},
      {"APM 16", R"(16: 0000abcd\r\nODU> )"},
      {"APB 100", "(" + kBlockLine + "){16}ODU> "},
      {"APB 7f8", R"(7f8: 0{8}( 0{8}){7}\r\nODU> )"},
      // logged records: record lines only, each with its ring slot
      {"LOG 0, 0", "ODU> "},
      {"LOG 0, 3", "(" + kRecord + R"( [012]\r\n){3}ODU> )"},
      {"LOG 14998, 3", kRecord + R"( 14998\r\n)" + kRecord + R"( 14999\r\n)" +
                           kRecord + R"( 0\r\nODU> )"},
      {"MEASURE", kRecord + R"(\r\nODU> )"},
      // errors: a blank between "!" and the code
      {"FROBNICATE", R"(! 1: unknown command\r\nODU> )"},
      {"STATUS now", R"(! 3: bad argument\r\nODU> )"},
      {"PERIOD soon", R"(! 3: bad argument\r\nODU> )"},
      {"PERIOD 0", R"(! 3: bad argument\r\nODU> )"},
      {"MODE X", R"(! 3: bad argument\r\nODU> )"},
      {"FAN", R"(! 3: bad argument\r\nODU> )"},
      {"APM 800", R"(! 3: bad argument\r\nODU> )"},
      {"APM 15, 123456789", R"(! 3: bad argument\r\nODU> )"},
      {"LOG 15000, 1", R"(! 3: bad argument\r\nODU> )"},
      {"SETIP 1.2.3, 255.0.0.0, 1.2.3.4, 0", R"(! 3: bad argument\r\nODU> )"},
      {"Date 2023.02.29, 00:00:00", R"(! 3: bad argument\r\nODU> )"},
      {"RESET", "ODU> "},
      {"LOG 0, 5", "ODU> "},
  };
  for (const auto& row : rows) {
    const std::string reply = console_->Command(row.command);
    EXPECT_TRUE(std::regex_match(reply, std::regex(row.reply)))
        << row.command << " answered\n"
        << reply;
  }
}

// Key lines only, every key the library reads, the date before the time,
// and values in the forms the library decodes by their first letters.
TEST_F(ReplyForms, StatusHoldsKeyLinesOnly) {
  const std::string reply = console_->Command("STATUS");
  ASSERT_GE(reply.size(), 5u);
  EXPECT_EQ(reply.substr(reply.size() - 5), "ODU> ");
  std::vector<std::string> keys;
  std::vector<std::string> values;
  size_t at = 0;
  const std::regex line(R"(([A-Za-z][A-Za-z ()]*)\t\t: ([^\r\n]*))");
  for (size_t end; (end = reply.find("\r\n", at)) != std::string::npos;
       at = end + 2) {
    const std::string text = reply.substr(at, end - at);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, line)) << "not a key line: " << text;
    keys.push_back(m[1]);
    values.push_back(m[2]);
  }
  EXPECT_EQ(reply.substr(at), "ODU> ");
  const std::vector<std::string> expected = {
      "Model",       "Version",         "Serial", "MAC Address", "IP Address",
      "Subnet Mask", "Default Gateway", "DHCP",   "Password",    "NTP Server",
      "Measurement", "Count",           "Head",   "Tail",        "Period",
      "Mode",        "Pfail",           "Fan",    "Next",        "Date (GMT)",
      "Time (GMT)"};
  ASSERT_EQ(keys, expected);
  const struct {
    const char* key;
    const char* form;
  } forms[] = {
      {"MAC Address", "([0-9A-F]{2}-){5}[0-9A-F]{2}"},
      {"IP Address", R"(\d+\.\d+\.\d+\.\d+)"},
      {"DHCP", "Invalid"},  // a fresh unit has a fixed address
      {"Measurement", "Stopped"},
      {"Count", "15000"},
      {"Head", "0"},
      {"Tail", "0"},
      {"Mode", "L.*"},
      {"Pfail", "C.*"},
      {"Fan", "A.*"},
      {"Date (GMT)", R"(\d{4}\.\d\d\.\d\d)"},
      {"Time (GMT)", R"(\d\d:\d\d:\d\d)"},
  };
  for (const auto& f : forms) {
    const size_t i = std::find(keys.begin(), keys.end(), f.key) - keys.begin();
    EXPECT_TRUE(std::regex_match(values[i], std::regex(f.form)))
        << f.key << ": " << values[i];
  }
}

// The calibration blocks of a fresh unit are the library's own defaults,
// checksums included, word for word.
TEST_F(ReplyForms, CalibrationBlocksHoldTheDefaultRecords) {
  const std::string reply = console_->Command("APB c0");
  OduSensor defaults[6] = {};
  for (uint32_t i = 0; i < 6; ++i)
    ASSERT_EQ(odu_GetDefaultSensor(i, defaults), 0u);
  for (uint32_t i = 0; i < 6; ++i) {
    uint32_t words[8];
    std::memcpy(words, &defaults[i], sizeof words);
    char line[128];
    int n = std::snprintf(line, sizeof line, "%x:", 0xc0 + 8 * i);
    for (uint32_t w : words)
      n += std::snprintf(line + n, sizeof line - n, " %08x", w);
    EXPECT_NE(reply.find(std::string(line) + "\r\n"), std::string::npos)
        << "record " << i << " should read " << line << "\n"
        << reply;
    EXPECT_EQ(odu_CheckSensorSum(&defaults[i]), 0u);
  }
}

}  // namespace
}  // namespace odusim
