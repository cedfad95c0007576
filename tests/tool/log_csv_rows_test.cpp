// The log's CSV rows against the writer they replaced: a string per cell
// through snprintf, then the quoting CSV writer. A full ring of varied
// records must come out byte for byte the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "format.h"
#include "records.h"

namespace {

// Writes one pseudo-random ring of log records twice, through odu::WriteLogRows and through a
// plain reference that makes each cell a string, and demands equal text, once for raw codes and
// once for converted values. VariedRing and VariedValue supply the rows, weighted towards awkward
// cases; ReferenceCsv puts the expected text together from the two cell helpers, where an invalid
// time gives an empty cell.
std::string ReferenceTime(int32_t t) {
  if (t == ODU_TIME_INVALID) return "";
  const rv4410::CivilTime c = rv4410::CivilFromSeconds(t);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ",
                static_cast<long long>(c.year), static_cast<long long>(c.month),
                static_cast<long long>(c.day), static_cast<long long>(c.hour),
                static_cast<long long>(c.minute),
                static_cast<long long>(c.second));
  return text;
}

// Formats first and then drops the minus if no digit other than zero is left: -0.004 at two
// decimals becomes "-0.00" and then "0.00", while -0.375 stays "-0.38".
std::string ReferenceFixed(float v, int decimals) {
  // Room for the longest case: a float near -3.4e38 with 5 decimals takes 46 characters and the
  // terminator.
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(v));
  std::string s = text;
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
    s.erase(0, 1);
  return s;
}

std::string ReferenceCsv(const std::vector<odu::LogRow>& rows, bool converted) {
  constexpr int kDecimals[5] = {2, 2, 4, 2, 5};
  constexpr float kMissing[5] = {999.9f, 999.9f, 999.999f, 99.9999f, 9.99999f};
  std::ostringstream out;
  odu::WriteCsvRow(out, odu::LogHeader(converted));
  for (const odu::LogRow& row : rows) {
    std::vector<std::string> cells = {std::to_string(row.slot),
                                      ReferenceTime(row.raw.time)};
    // Both forms end up with eight cells: slot and time, then six codes, or five values followed
    // by the relative code added below.
    for (int i = 0; i < (converted ? 5 : 6); ++i) {
      const bool missing = (row.raw.code[i] & 0x8000) != 0;
      if (!converted) {
        cells.push_back(missing ? "" : std::to_string(row.raw.code[i]));
        continue;
      }
      const float v = row.converted.value[i];
      // The exact comparison works because the marker is the same float constant. NaN equals
      // nothing, itself included, so it needs the isfinite test.
      if (missing || v == kMissing[i] || !std::isfinite(v))
        cells.push_back("");
      else
        cells.push_back(ReferenceFixed(v, kDecimals[i]));
    }
    // The relative code has no marker of its own; bit 15 of the sixth raw code decides whether it
    // is there.
    if (converted)
      cells.push_back((row.raw.code[5] & 0x8000)
                          ? ""
                          : std::to_string(row.converted.relativeCode));
    odu::WriteCsvRow(out, cells);
  }
  return out.str();
}

// A quarter of the values come from the table, a quarter are arbitrary bit patterns, which can be
// NaN, subnormal or huge, and half lie between -1500 and 1500.
float VariedValue(std::mt19937& random, int channel) {
  constexpr float kMissing[5] = {999.9f, 999.9f, 999.999f, 99.9999f, 9.99999f};
  const float special[] = {0.0f,
                           -0.0f,
                           -0.004f,  // rounds to zero at two decimals
                           -0.000004f,
                           0.005f,  // a tie in decimal, not in binary
                           0.125f,  // ties in binary: to even
                           -0.375f,
                           1e30f,
                           -3.4e38f,
                           std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(),
                           kMissing[channel]};
  switch (random() % 4) {
    case 0:
      return special[random() % (sizeof special / sizeof special[0])];
    case 1: {
      uint32_t bits = static_cast<uint32_t>(random());
      float v;
      std::memcpy(&v, &bits, sizeof v);
      return v;
    }
    default:
      return std::uniform_real_distribution<float>(-1500.0f, 1500.0f)(random);
  }
}

std::vector<odu::LogRow> VariedRing() {
  // A fixed seed, so a failing run can be repeated with the same rows.
  std::mt19937 random(4410);
  const int32_t times[] = {ODU_TIME_INVALID,
                           0,
                           1,
                           INT32_MAX,
                           -1,
                           951782400,  // 2000-02-29
                           1709596089,
                           INT32_MIN + 1};
  std::vector<odu::LogRow> rows(LogRingSize);
  for (uint32_t i = 0; i < LogRingSize; ++i) {
    odu::LogRow& row = rows[i];
    row.slot = i;
    // Two thirds of the times are arbitrary 32-bit values, negative ones included; the rest come
    // from the table, whose size in bytes over 4 gives its 8 entries.
    row.raw.time = random() % 3 ? static_cast<int32_t>(random())
                                : times[random() % (sizeof times / 4)];
    // About one code in five has bit 15 set and so counts as missing; the others stay below
    // 0x8000.
    for (uint16_t& code : row.raw.code)
      code = static_cast<uint16_t>(random() % 5 ? random() % 0x8000
                                                : 0x8000 | random());
    for (int c = 0; c < 5; ++c) row.converted.value[c] = VariedValue(random, c);
    row.converted.relativeCode = static_cast<uint32_t>(random());
  }
  return rows;
}

TEST(LogCsvRows, FullRingMatchesThePerCellWriter) {
  const std::vector<odu::LogRow> rows = VariedRing();
  for (bool converted : {false, true}) {
    std::ostringstream out;
    odu::WriteLogRows(out, odu::Format::kCsv, rows, converted, true, false);
    const std::string expected = ReferenceCsv(rows, converted);
    const std::string got = out.str();
    // Must come first and be fatal: std::mismatch below is given no end for expected and would
    // read past a shorter one.
    ASSERT_EQ(got.size(), expected.size()) << "converted " << converted;
    // The first differing line, not a megabyte of text.
    if (got != expected) {
      const size_t at =
          std::mismatch(got.begin(), got.end(), expected.begin()).first -
          got.begin();
      // Up to this point the texts agree, so the line starts at the same offset in both. In the
      // first line rfind finds nothing, and npos + 1 wraps to 0.
      const size_t line = got.rfind('\n', at) + 1;
      FAIL() << "converted " << converted << ": "
             << got.substr(line, got.find('\n', at) - line)
             << " != " << expected.substr(line, expected.find('\n', at) - line);
    }
  }
}

}  // namespace
