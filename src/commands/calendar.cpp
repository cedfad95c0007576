#include "commands/calendar.h"

#include "rv4410.h"

namespace rv4410 {

namespace {

// Floor division and its remainder: C++ division truncates toward zero,
// which would put negative counts on the wrong side of a boundary.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

}  // namespace

// Eras of 400 years repeat exactly (146097 days); counting years from March
// puts the leap day at the end of the year.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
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

void CivilFromDays(int64_t days, int64_t* year, int32_t* month, int32_t* day) {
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

int64_t SecondsFromCivil(int64_t year, int64_t month, int64_t day, int64_t hour,
                         int64_t minute, int64_t second) {
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 +
         second;
}

CivilTime CivilFromSeconds(int64_t seconds) {
  CivilTime t{};
  const int64_t days = FloorDiv(seconds, 86400);
  const int64_t rest = FloorMod(seconds, 86400);
  CivilFromDays(days, &t.year, &t.month, &t.day);
  t.hour = static_cast<int32_t>(rest / 3600);
  t.minute = static_cast<int32_t>(rest / 60 % 60);
  t.second = static_cast<int32_t>(rest % 60);
  return t;
}

int32_t ToRecordTime(int64_t seconds) {
  if (seconds < 0 || seconds > INT32_MAX) return ODU_TIME_INVALID;
  return static_cast<int32_t>(seconds);
}

}  // namespace rv4410
