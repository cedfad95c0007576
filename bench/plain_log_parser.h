// A bare C parse of the unit's LOG lines, the plain side that checks and
// prices the library's parse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "loopback.h"
#include "rv4410.h"

namespace bench {

// Fixed places, no checks beyond the line's length and its leading digit,
// the same records as the library.
class PlainLogParser {
 public:
  explicit PlainLogParser(OduPhdRecord* records) : records_(records) {}

  // A chunk of the reply; a line split across chunks waits in carry_.
  void Take(const char* bytes, size_t size) {
    const char* p = bytes;
    const char* const end = bytes + size;
    if (carried_ > 0) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', size));
      const size_t n = nl ? static_cast<size_t>(nl + 1 - p) : size;
      if (carried_ + n > sizeof carry_) Fail("plain parse: line too long");
      std::memcpy(carry_ + carried_, p, n);
      carried_ += n;
      p += n;
      if (!nl) return;
      Line(carry_, carried_ - 1);
      carried_ = 0;
    }
    for (;;) {
      const char* nl = static_cast<const char*>(
          std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (!nl) break;
      Line(p, static_cast<size_t>(nl - p));
      p = nl + 1;
    }
    const size_t rest = static_cast<size_t>(end - p);
    if (rest > sizeof carry_) Fail("plain parse: line too long");
    std::memcpy(carry_, p, rest);
    carried_ = rest;
  }

 private:
  static int Decimal(const char* p, int width) {
    int v = 0;
    for (int i = 0; i < width; ++i) v = v * 10 + (p[i] - '0');
    return v;
  }
  static unsigned Hex(const char* p) {
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = p[i];
      v = v << 4 |
          static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return v;
  }
  // Days since 1970-01-01 of a proleptic Gregorian date.
  static int64_t Days(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
  }

  // "YYYY-MM-DD hh:mm:ss c0 c1 c2 c3 c4 c5 slot", CR at the end.
  void Line(const char* p, size_t n) {
    if (n > 0 && p[n - 1] == '\r') --n;
    if (n < 51 || p[0] < '0' || p[0] > '9') return;
    const int64_t seconds =
        Days(Decimal(p, 4), Decimal(p + 5, 2), Decimal(p + 8, 2)) * 86400 +
        Decimal(p + 11, 2) * 3600 + Decimal(p + 14, 2) * 60 +
        Decimal(p + 17, 2);
    const int slot = Decimal(p + 50, static_cast<int>(n - 50)) % LogRingSize;
    OduPhdRecord& r = records_[slot];
    r.time = seconds < 0 || seconds > INT32_MAX ? INT32_MIN
                                                : static_cast<int32_t>(seconds);
    for (int i = 0; i < 6; ++i)
      r.code[i] = static_cast<uint16_t>(Hex(p + 20 + 5 * i));
  }

  OduPhdRecord* records_;
  char carry_[256];
  size_t carried_ = 0;
};

}  // namespace bench
