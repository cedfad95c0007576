/*
 * Checks how the lines of a STATUS reply fill an OduStatus. The first tests give single lines to
 * ParseStatusLine, together with a StatusDate that carries the date from its own line to the later
 * time line. The GetStatus tests run whole scripted replies and check which fields remain when the
 * exchange fails. Structures are filled with a known byte beforehand, so a field that was written
 * can be told from one that was left alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/status_parser.h"
#include "common/scripted_connection.h"

namespace rv4410 {
namespace {

using testing::ScriptedConnection;

// Setting every byte, padding included, lets whole structures be compared with memcmp.
OduStatus Filled(char byte) {
  OduStatus s;
  std::memset(&s, byte, sizeof s);
  return s;
}

// A value shorter than its field is padded with zeros to the full width, and a longer one is cut.
// Twenty digits for the model fill all 14 bytes and leave no terminator, so such a field cannot be
// read as a plain C string. A value also ends at a colon, which is why the MAC address written
// with colons keeps only 00.
TEST(ParseStatusLine, CopiesTextValuesIntoFixedWidthFields) {
  struct Case {
    std::string line;
    // Offsets are plain byte positions in OduStatus, so these cases also fail if a text field
    // moves or changes its width.
    size_t offset, width;
    std::string stored;  // the whole field
  };
  // A string holding one zero byte. The MAC text has 17 characters in a field of 18, and a zero
  // written inside a literal would be lost when the literal is converted to a string.
  const std::string z(1, '\0');
  const Case cases[] = {
      {"Model\t\t: RV4", 0, 14, "RV4" + std::string(11, '\0')},
      {"model: RV4", 0, 14, "RV4" + std::string(11, '\0')},
      {"Model: 12345678901234567890", 0, 14, "12345678901234"},
      {"Version: 3.2.0", 14, 16, "3.2.0" + std::string(11, '\0')},
      {"Serial: 0042", 30, 16, "0042" + std::string(12, '\0')},
      {"MAC Address: 00-11-22-33-44-55", 46, 18, "00-11-22-33-44-55" + z},
      {"MAC Address: 00:11:22:33:44:55", 46, 18, "00" + std::string(16, '\0')},
      {"Password: s3cret", 80, 64, "s3cret" + std::string(58, '\0')},
      {"NTP Server: pool.example", 144, 192,
       "pool.example" + std::string(180, '\0')},
      {"Model: ", 0, 14, std::string(14, '\0')},
  };
  for (const Case& c : cases) {
    OduStatus s = Filled('\x7f');
    StatusDate date;
    ASSERT_EQ(ParseStatusLine(&s, c.line, &date), 0u) << c.line;
    // Only the field changes, all of its width.
    OduStatus expected = Filled('\x7f');
    // Only this field is replaced in the filled copy, so the comparison below also catches a write
    // past the end of the field.
    std::memcpy(reinterpret_cast<char*>(&expected) + c.offset, c.stored.data(),
                c.width);
    EXPECT_EQ(std::memcmp(&s, &expected, sizeof s), 0) << c.line;
  }
}

// Count is limited from above only: 20000 becomes 15000 while -3 stays. Head and Tail are taken
// modulo 15000 with the sign kept, so 15001 gives 1 and -15001 gives -1. Words match in either
// case, but the short form St does not count as started. A fan text that is neither Hold nor Run
// gives 2, even when it is empty.
TEST(ParseStatusLine, ConvertsNumbersAndFlags) {
  struct Case {
    std::string line;
    // A pointer to member lets one loop check different fields; it fits only the int32_t ones.
    int32_t OduStatus::*field;
    int32_t stored;
  };
  const Case cases[] = {
      {"DHCP: Valid", &OduStatus::dhcp, 1},
      {"DHCP: valid", &OduStatus::dhcp, 1},
      {"DHCP: Off", &OduStatus::dhcp, 0},
      {"Measurement: Started", &OduStatus::measurement, 1},
      {"Measurement: EXECUTING", &OduStatus::measurement, 1},
      {"Measurement: stopped", &OduStatus::measurement, 0},
      {"Measurement: St", &OduStatus::measurement, 0},
      {"Measurement: ", &OduStatus::measurement, 0},
      {"Count: 20000", &OduStatus::count, 15000},
      {"Count: 15000", &OduStatus::count, 15000},
      {"Count: 14999", &OduStatus::count, 14999},
      {"Count: -3", &OduStatus::count, -3},
      {"Count: 99999999999", &OduStatus::count, 15000},
      {"Head: 15001", &OduStatus::head, 1},
      {"Head: 15000", &OduStatus::head, 0},
      {"Tail: -1", &OduStatus::tail, -1},
      {"Tail: -15001", &OduStatus::tail, -1},
      {"Period: 60 s", &OduStatus::period, 60},
      {"Period: x", &OduStatus::period, 0},
      {"Next: +42", &OduStatus::next, 42},
      {"Mode: Loop", &OduStatus::mode, 1},
      {"Mode: Stop", &OduStatus::mode, 0},
      {"Pfail: Continue", &OduStatus::pfail, 1},
      {"Pfail: Halt", &OduStatus::pfail, 0},
      {"Fan: Hold", &OduStatus::fan, 0},
      {"Fan: run", &OduStatus::fan, 1},
      {"Fan: Auto", &OduStatus::fan, 2},
      {"Fan: ", &OduStatus::fan, 2},
  };
  for (const Case& c : cases) {
    OduStatus s = Filled('\x7f');
    StatusDate date;
    ASSERT_EQ(ParseStatusLine(&s, c.line, &date), 0u) << c.line;
    EXPECT_EQ(s.*c.field, c.stored) << c.line;
  }
}

// With fewer than four parts the last one fills the remaining bytes, so 10.1 is 10.0.0.1. A
// leading 0x means hexadecimal and a leading 0 octal, which makes 09 invalid. Text after a space
// is ignored, and a failed conversion stores 0xFFFFFFFF. The expected numbers are the network
// bytes as a little-endian host reads them.
TEST(ParseStatusLine, ReadsAddressesAsInetAddrDoes) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"192.168.0.10", 0x0A00A8C0},  // bytes C0 A8 00 0A
      {"255.255.255.0", 0x00FFFFFF},
      {"10.1", 0x0100000A},  // a.b: b fills three bytes
      {"0x7f.1", 0x0100007F},
      {"010.0.0.1", 0x01000008},  // octal part
      {"1.2.3.4 (static)", 0x04030201},
      {"1.2.3.256", 0xFFFFFFFF},
      {"1.2.3.4.5", 0xFFFFFFFF},
      {"09.1.1.1", 0xFFFFFFFF},
      {"dhcp", 0xFFFFFFFF},
      {"", 0xFFFFFFFF},
  };
  for (const auto& [text, network] : cases) {
    OduStatus s = Filled(0);
    StatusDate date;
    const std::string line = std::string("IP Address: ") + text;
    ASSERT_EQ(ParseStatusLine(&s, line, &date), 0u);
    EXPECT_EQ(s.ipAddress, network) << text;
  }
  OduStatus s = Filled(0);
  StatusDate date;
  (void)ParseStatusLine(&s, "IP Address: 192.168.0.10", &date);
  // Compares the bytes in memory, a check that does not depend on the byte order of the host.
  const uint8_t expected[4] = {0xC0, 0xA8, 0x00, 0x0A};
  EXPECT_EQ(std::memcmp(&s.ipAddress, expected, 4), 0);
  (void)ParseStatusLine(&s, "Subnet Mask: 255.0.0.0", &date);
  (void)ParseStatusLine(&s, "Default Gateway: 10.0.0.1", &date);
  EXPECT_EQ(s.subnetMask, 0x000000FFu);
  EXPECT_EQ(s.defaultGateway, 0x0100000Au);
}

// The time line does the storing, using the date kept from the line before it; with no date, the
// field is left as it was. Days past the end of a month run on, so 30 February 2024 becomes 1
// March. The last second that fits is 03:14:07 on 2038.01.19, and one second later gives
// ODU_TIME_INVALID, as does a time before 1970.
TEST(ParseStatusLine, CombinesDateAndTimeInUtc) {
  struct Case {
    const char* date;  // null: no date line
    const char* time;
    int32_t stored;
  };
  const int32_t untouched = 0x7f7f7f7f;
  const Case cases[] = {
      {"2024.03.05", "07:08:09", 1709622489},
      {"2024/03/05", "07:08:09", 1709622489},
      {"2024-03-05", "07:08:09", 1709622489},
      {"1970.01.01", "00:00:00", 0},
      {"2024.02.30", "00:00:00", 1709251200},  // 1 March 2024
      {"2038.01.19", "03:14:07", INT32_MAX},
      {"2038.01.19", "03:14:08", ODU_TIME_INVALID},
      {"1969.12.31", "23:59:59", ODU_TIME_INVALID},
      {"99999.1.1", "00:00:00", ODU_TIME_INVALID},
      {nullptr, "07:08:09", untouched},
  };
  for (const Case& c : cases) {
    OduStatus s = Filled('\x7f');
    // A new date for each case; one kept from the case before would make the row without a date
    // store a time.
    StatusDate date;
    if (c.date) {
      ASSERT_EQ(
          ParseStatusLine(&s, std::string("Date (GMT)\t: ") + c.date, &date),
          0u);
    }
    ASSERT_EQ(
        ParseStatusLine(&s, std::string("Time (GMT)\t: ") + c.time, &date), 0u);
    EXPECT_EQ(s.time, c.stored) << (c.date ? c.date : "-") << " " << c.time;
  }
}

// An unknown key is no failure, so a reply with additional lines can still be read. An error line
// gives its translated code, 22 for 1 and 13 for 3, and a mark without a number gives 1. None of
// these lines may change the structure.
TEST(ParseStatusLine, IgnoresUnknownKeysAndReportsErrorLines) {
  const std::pair<const char*, Result> cases[] = {
      {"Uptime: 3 days", 0}, {": value", 0},    {"", 0},
      {"! 1: bad", 22},      {"! 3: data", 13}, {"!", 1},
  };
  for (const auto& [line, result] : cases) {
    OduStatus s = Filled('\x7f');
    StatusDate date;
    EXPECT_EQ(ParseStatusLine(&s, line, &date), result) << line;
    const OduStatus untouched = Filled('\x7f');
    EXPECT_EQ(std::memcmp(&s, &untouched, sizeof s), 0) << line;
  }
}

// The array holds a single reply, since the adjacent literals join into one string. Tabs before
// the colon are not part of the key, and the empty line is passed over.
TEST(GetStatus, ParsesTheReplyInKeyValuePairs) {
  ScriptedConnection unit({
      "Model\t\t: RV4410\r\n"
      "Serial\t\t: 0042\r\n"
      "\r\n"
      "IP Address\t: 192.168.0.10\r\n"
      "Count\t\t: 17\r\n"
      "Date (GMT)\t: 2024.03.05\r\n"
      "Time (GMT)\t: 07:08:09\r\n"
      "ODU> ",
  });
  OduStatus s = Filled(0);
  EXPECT_EQ(unit.GetStatus(&s), 0u);
  EXPECT_EQ(unit.sent, std::vector<std::string>{"STATUS"});
  EXPECT_STREQ(s.model, "RV4410");
  EXPECT_STREQ(s.serial, "0042");
  EXPECT_EQ(s.ipAddress, 0x0A00A8C0u);
  EXPECT_EQ(s.count, 17);
  EXPECT_EQ(s.time, 1709622489);
}

// Lines are stored as they arrive, so a failure keeps the fields before it. Serial is still old in
// each case: after an error line nothing more is stored, and a line cut off before its end is not
// parsed, or the empty value would have cleared the field.
TEST(GetStatus, EndsWithTheFailureAndKeepsWhatWasParsed) {
  struct Case {
    std::string reply;
    Result result;
    const char* model;  // what model holds afterwards
  };
  const Case cases[] = {
      {"ODU> ", 0, "old"},
      {"Model: RV4\r\n! 1: bad command\r\nSerial: 9\r\nODU> ", 22, "RV4"},
      {"Model: RV4\r\nSerial: ", err::kTimeout, "RV4"},
      {"Model: RV4\r\n", err::kTimeout, "RV4"},
  };
  for (const Case& c : cases) {
    ScriptedConnection unit({c.reply});
    OduStatus s = Filled(0);
    std::strcpy(s.model, "old");
    std::strcpy(s.serial, "old");
    EXPECT_EQ(unit.GetStatus(&s), c.result) << c.reply;
    EXPECT_STREQ(s.model, c.model) << c.reply;
    EXPECT_STREQ(s.serial, "old") << c.reply;
  }

  ScriptedConnection unit({"Model: RV4\r\nODU> "});
  unit.failSendAt = 0;
  OduStatus s = Filled(0);
  EXPECT_EQ(unit.GetStatus(&s), 10054u);
  // The script holds a model line, but after a failed send no reply is parsed.
  EXPECT_EQ(s.model[0], '\0');
}

// The date lasts for one query. If it were kept, the time line of the second reply would combine
// with it and store 1709622489 instead of leaving the 0 from the fill.
TEST(GetStatus, ForgetsTheDateBetweenQueries) {
  ScriptedConnection unit(
      {"Date (GMT): 2024.03.05\r\nODU> ", "Time (GMT): 07:08:09\r\nODU> "});
  OduStatus s = Filled(0);
  ASSERT_EQ(unit.GetStatus(&s), 0u);
  ASSERT_EQ(unit.GetStatus(&s), 0u);
  EXPECT_EQ(s.time, 0);
}

}  // namespace
}  // namespace rv4410
