/*
 * Checks the conversion between calendar dates and day or second counts from 1970, first as plain
 * arithmetic and then through the code that uses it. Fixed day counts pin the starting values, a
 * round trip then checks the inverse against them, and a further table covers narrowing to a
 * record's 32-bit time. The last test sends commands over a scripted connection and parses a log
 * line under several clock offsets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/calendar.h"
#include "commands/log_parser.h"
#include "common/library_services.h"
#include "common/scripted_connection.h"

namespace rv4410 {
namespace {

using testing::ScriptedConnection;

TEST(Calendar, CountsDaysAcrossLeapRulesAndNormalises) {
  struct Case {
    int64_t year, month, day;
    int64_t days;
  };
  // Out-of-range fields carry over: month 0 of 2024 is December 2023 (19692), and day 0 of March
  // is 29 February (19782).
  const Case cases[] = {
      {1970, 1, 1, 0},       {1969, 12, 31, -1},
      {2000, 2, 29, 11016},  {2000, 3, 1, 11017},
      {1900, 2, 29, -25508}, {2100, 2, 29, 47541},  // no leap day: 1 March
      {2024, 2, 30, 19783},  {2024, 3, 1, 19783},   // day 30 of February
      {2024, 13, 1, 20089},  {2025, 1, 1, 20089},   // month 13
      {2024, 0, 1, 19692},   {2023, 12, 1, 19692},  // month 0
      {2024, 3, 0, 19782},   {1, 1, 1, -719162},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DaysFromCivil(c.year, c.month, c.day), c.days)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(Calendar, RoundTripsEveryDayOverFiveCenturies) {
  for (int64_t days = DaysFromCivil(1800, 1, 1);
       days < DaysFromCivil(2300, 1, 1); ++days) {
    int64_t year;
    int32_t month, day;
    CivilFromDays(days, &year, &month, &day);
    // The round trip alone would accept month 13, since 2024-13-1 and 2025-1-1 both count 20089
    // days.
    ASSERT_GE(month, 1);
    ASSERT_LE(month, 12);
    ASSERT_GE(day, 1);
    ASSERT_EQ(DaysFromCivil(year, month, day), days) << days;
  }
}

TEST(Calendar, KeepsRecordTimesInTheSigned32BitRange) {
  // The sum is widened before adding 1, as INT32_MAX + 1 would overflow in int. The extreme fields
  // must also land outside the range, not wrap back into it.
  const std::pair<int64_t, int32_t> cases[] = {
      {0, 0},
      {INT32_MAX, INT32_MAX},
      {int64_t{INT32_MAX} + 1, ODU_TIME_INVALID},
      {-1, ODU_TIME_INVALID},
      {SecondsFromCivil(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX,
                        INT32_MAX),
       ODU_TIME_INVALID},
      {SecondsFromCivil(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN,
                        INT32_MIN),
       ODU_TIME_INVALID},
  };
  for (const auto& [seconds, stored] : cases)
    EXPECT_EQ(ToRecordTime(seconds), stored) << seconds;
}

// The conversions are pure arithmetic; the host's zone (the clock's) only
// reaches START.
TEST(HostZone, DoesNotMoveUtcConversions) {
  for (const long offset : {18000L, -32400L, 0L}) {
    testing::LibraryFakes fakes;
    fakes.clock.SetZoneOffset(offset);
    // One prompt for each of the three commands sent below; parsing the log line sends nothing.
    ScriptedConnection unit({"ODU> ", "ODU> ", "ODU> "});
    ASSERT_EQ(unit.SetTime(1709622489), 0u);
    ASSERT_EQ(unit.SetTime(1719792000), 0u);  // 1 July: summer time
    OduPhdRecord record{};
    ASSERT_EQ(ParsePhdLine(&record, "2024.07.01 00:00:00 0 0 0 0 0 0"), 0u);
    EXPECT_EQ(record.time, 1719792000);
    ASSERT_EQ(unit.Start(0), 0u);
    EXPECT_EQ(unit.sent,
              (std::vector<std::string>{"Date 2024.03.05, 07:08:09",
                                        "Date 2024.07.01, 00:00:00",
                                        "START " + std::to_string(offset)}))
        << offset;
  }
}

}  // namespace
}  // namespace rv4410
