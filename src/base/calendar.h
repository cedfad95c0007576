// UTC calendar arithmetic on the proleptic Gregorian calendar. Pure integer
// work: no C library time functions, so the host's time zone and its
// daylight-saving rules cannot leak in. Header-only, so that the tool and
// the simulated unit share it without linking the library's core.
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

// Floor division and its remainder: C++ division truncates toward zero,
// which would put negative counts on the wrong side of a boundary.
constexpr int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

constexpr int64_t FloorMod(int64_t a, int64_t b) {
  return a - FloorDiv(a, b) * b;
}

// Days from 1970-01-01 to the given date. Months outside 1 to 12 and days
// outside the month roll over into the neighbouring months and years.
// Eras of 400 years repeat exactly (146097 days); counting years from March
// puts the leap day at the end of the year.
constexpr int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year += FloorDiv(month - 1, 12);
  month = FloorMod(month - 1, 12) + 1;
  if (month <= 2) --year;
  const int64_t era = FloorDiv(year, 400);
  const int64_t yoe = year - era * 400;
  const int64_t mp = (month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + (day - 1);
}

// The date of a day count from 1970-01-01 (negative counts included).
constexpr void CivilFromDays(int64_t days, int64_t* year, int32_t* month,
                             int32_t* day) {
  const int64_t z = days + 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  *year = yoe + era * 400 + (m <= 2 ? 1 : 0);
  *month = static_cast<int32_t>(m);
  *day = static_cast<int32_t>(d);
}

// Seconds from 1970-01-01 00:00:00 UTC; every component is normalised as
// calendar arithmetic does (second 60 is the next minute, day 0 the last
// day of the month before). Components within the int32 range cannot
// overflow the result.
constexpr int64_t SecondsFromCivil(int64_t year, int64_t month, int64_t day,
                                   int64_t hour, int64_t minute,
                                   int64_t second) {
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 +
         second;
}

constexpr CivilTime CivilFromSeconds(int64_t seconds) {
  CivilTime t{};
  const int64_t rest = FloorMod(seconds, 86400);
  CivilFromDays(FloorDiv(seconds, 86400), &t.year, &t.month, &t.day);
  t.hour = static_cast<int32_t>(rest / 3600);
  t.minute = static_cast<int32_t>(rest / 60 % 60);
  t.second = static_cast<int32_t>(rest % 60);
  return t;
}

// The seconds as the records' signed 32-bit time, or the invalid time
// (INT32_MIN, ODU_TIME_INVALID) for a moment before 1970 or after
// 2038-01-19 03:14:07 UTC.
constexpr int32_t ToRecordTime(int64_t seconds) {
  if (seconds < 0 || seconds > INT32_MAX) return INT32_MIN;
  return static_cast<int32_t>(seconds);
}

}  // namespace rv4410
