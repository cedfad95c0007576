// UTC calendar arithmetic on the proleptic Gregorian calendar. Pure integer
// work: no C library time functions, so the host's time zone and its
// daylight-saving rules cannot leak in.
#pragma once

#include <cstdint>

namespace rv4410 {

struct CivilTime {
  int64_t year;
  int32_t month;  // 1 to 12
  int32_t day;    // 1 to 31
  int32_t hour;
  int32_t minute;
  int32_t second;
};

// Days from 1970-01-01 to the given date. Months outside 1 to 12 and days
// outside the month roll over into the neighbouring months and years.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day);
// The date of a day count from 1970-01-01 (negative counts included).
void CivilFromDays(int64_t days, int64_t* year, int32_t* month, int32_t* day);

// Seconds from 1970-01-01 00:00:00 UTC; every component is normalised as
// calendar arithmetic does (second 60 is the next minute, day 0 the last
// day of the month before). Components within the int32 range cannot
// overflow the result.
int64_t SecondsFromCivil(int64_t year, int64_t month, int64_t day, int64_t hour,
                         int64_t minute, int64_t second);
CivilTime CivilFromSeconds(int64_t seconds);

// The seconds as the records' signed 32-bit time, or ODU_TIME_INVALID for a
// moment before 1970 or after 2038-01-19 03:14:07 UTC.
int32_t ToRecordTime(int64_t seconds);

}  // namespace rv4410
