// odu_PHDtoAPD over a full ring of 15000 logged records, against the same
// arithmetic in a plain C loop, side by side in one run.
//
//   phd_to_apd_bench [rounds]
//
// Each round converts the ring once on each side, the first side turning
// with the round, after a warm-up. Prints ns per record of each side (min /
// median / max), the ratio library / plain loop within each round, and
// whether both gave the same bits.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rv4410.h"
#include "timing.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;
using bench::Spread;

// The conversion as a host would write it from the unit's documentation:
// each step a double expression, rounded to single once per channel.
float Linear(uint16_t code, const OduSensor& s) {
  const double step =
      static_cast<double>(s.rangeHigh - s.rangeLow) * 0.000244140625;
  return static_cast<float>(
      (step * code + static_cast<double>(s.rangeLow)) * s.gain + s.offset);
}

void PlainConvert(const OduPhdRecord* in, OduApdRecord* out,
                  const OduSensor* s) {
  for (uint32_t i = 0; i < LogRingSize; ++i) {
    const OduPhdRecord& r = in[i];
    OduApdRecord& o = out[i];
    const auto missing = [&](int ch) { return (r.code[ch] & 0x8000) != 0; };
    o.time = r.time;
    o.value[0] = missing(0)
                     ? 999.9f
                     : static_cast<float>(
                           static_cast<double>(Linear(r.code[0], s[0])) - 3.0);
    const double t = o.value[0];
    if (missing(1) || t >= 998.9000244140625) {
      o.value[1] = 999.9f;
    } else {
      const double factor = 1.093 - (t * 1.8 + 32.0) * 0.0012;
      o.value[1] = static_cast<float>(Linear(r.code[1], s[1]) / factor);
    }
    if (missing(2)) {
      o.value[2] = 999.999f;
    } else {
      const double a = Linear(r.code[2], s[2]) / 3.694916 + 1.1337209302325582;
      o.value[2] = static_cast<float>((0.33 - a * 2.012) / (a * 0.4 - 1.0));
    }
    if (missing(3)) {
      o.value[3] = 99.9999f;
    } else {
      const double a = (Linear(r.code[3], s[3]) - 0.625) / 49.543689;
      o.value[3] = static_cast<float>(a * 302.0 / (2.5 - a));
    }
    o.value[4] = missing(4) ? 9.99999f : Linear(r.code[4], s[4]);
    o.relativeCode =
        missing(5)
            ? 0xFFFFu
            : (static_cast<uint32_t>(r.code[5]) - s[5].zeroCode) & 0xFFFu;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 51;
  OduSensor sensors[6];
  for (uint32_t i = 0; i < 6; ++i) odu_GetDefaultSensor(i, sensors);
  sensors[5].zeroCode = 100;
  std::vector<OduPhdRecord> records(LogRingSize);
  for (uint32_t i = 0; i < LogRingSize; ++i) {
    records[i].time = static_cast<int32_t>(1700000000 + 60 * i);
    for (int ch = 0; ch < 6; ++ch)
      records[i].code[ch] = static_cast<uint16_t>((i * 13 + ch * 977) % 4096);
  }
  // A few missing values, as a real log has.
  for (uint32_t i = 0; i < LogRingSize; i += 97)
    records[i].code[i % 6] = 0x8000;
  std::vector<OduApdRecord> library(LogRingSize), plain(LogRingSize);

  const auto runLibrary = [&] {
    if (odu_PHDtoAPD(records.data(), library.data(), 0, LogRingSize, sensors) !=
        0)
      std::exit(1);
  };
  const auto runPlain = [&] {
    PlainConvert(records.data(), plain.data(), sensors);
  };
  const auto timed = [](const auto& f) {
    const Clock::time_point t0 = Clock::now();
    f();
    return Seconds(Clock::now() - t0) / LogRingSize;
  };
  runLibrary();
  runPlain();
  const bool same = std::memcmp(library.data(), plain.data(),
                                library.size() * sizeof library[0]) == 0;
  std::vector<double> lib, loop, ratio;
  for (int i = 0; i < rounds; ++i) {
    double l, p;
    if (i % 2 == 0) {
      l = timed(runLibrary);
      p = timed(runPlain);
    } else {
      p = timed(runPlain);
      l = timed(runLibrary);
    }
    lib.push_back(l);
    loop.push_back(p);
    ratio.push_back(l / p);
  }
  std::printf("records             %d, %d rounds each, first side turning\n",
              LogRingSize, rounds);
  std::printf("same bits           %s (library and plain loop)\n",
              same ? "yes" : "NO");
  std::printf("ns/record (min median max)\n");
  std::printf("  odu_PHDtoAPD      %s\n", Spread(lib, 1e9).c_str());
  std::printf("  plain loop        %s\n", Spread(loop, 1e9).c_str());
  std::printf("ratio library/plain %s\n", Spread(ratio, 1).c_str());
  return same ? 0 : 1;
}
