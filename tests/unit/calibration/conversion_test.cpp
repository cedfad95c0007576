/*
 * Checks the conversion of raw log records to physical values, first the arithmetic and then the
 * ring indexing. Known codes are converted in one slot and compared bit for bit. The ring test
 * then uses single-slot conversions as its reference for longer runs, so it proves which slots are
 * written and relies on the first test for the values. Output arrays start with a fill byte that
 * reveals any stray write.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "common/conversion_cases.h"
#include "rv4410.h"

namespace {

using namespace calibration_cases;

constexpr uint8_t kUntouched = 0xCC;

// A full ring of input and output, with each output byte preset to the fill value.
struct Arrays {
  Arrays() : records(LogRingSize), out(LogRingSize) {
    std::memset(out.data(), kUntouched, out.size() * sizeof(OduApdRecord));
  }
  // True only if the whole record still holds the fill byte, padding included.
  bool Untouched(uint32_t idx) const {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&out[idx]);
    for (size_t i = 0; i < sizeof(OduApdRecord); ++i)
      if (bytes[i] != kUntouched) return false;
    return true;
  }
  std::vector<OduPhdRecord> records;
  std::vector<OduApdRecord> out;
};

TEST(PHDtoAPD, ConvertsEachChannelBitForBit) {
  for (const ConversionCase& c : kConversionCases) {
    OduSensor sensors[6];
    FillDefaults(sensors);
    ApplyOverride(c.sensor, sensors);
    Arrays a;
    // An inner slot, so that both neighbours, 6 and 8, exist and can be checked.
    const uint32_t idx = 7;
    a.records[idx].time = -12345;
    std::memcpy(a.records[idx].code, c.code, sizeof c.code);

    ASSERT_EQ(odu_PHDtoAPD(a.records.data(), a.out.data(), idx, 1, sensors),
              0u);
    const OduApdRecord& r = a.out[idx];
    EXPECT_EQ(r.time, -12345) << c.name;
    for (int ch = 0; ch < 5; ++ch)
      EXPECT_EQ(Bits(r.value[ch]), c.value[ch]) << c.name << ", channel " << ch;
    EXPECT_EQ(r.relativeCode, c.relativeCode) << c.name;
    EXPECT_TRUE(a.Untouched(idx - 1) && a.Untouched(idx + 1)) << c.name;
  }
}

TEST(PHDtoAPD, WalksTheRingFromStartForCount) {
  struct Case {
    uint32_t start;
    uint32_t count;
    std::set<uint32_t> written;  // empty with all = true: every slot
    bool all;
  };
  // For the last case. The start 2^32 - 100 is slot 2196, so the first 100 steps write 2196 to
  // 2295. The index then wraps to 0 and the other 14900 steps write 0 to 14899, which leaves 14900
  // to 14999 untouched.
  std::set<uint32_t> allBut14900;
  for (uint32_t i = 0; i < 14900; ++i) allBut14900.insert(i);
  // The ring has 15000 slots and the start is reduced modulo that, so 20000 begins at slot 5000. A
  // count beyond the ring size writes every slot.
  const Case cases[] = {
      {0, 0, {}, false},
      {14999, 2, {14999, 0}, false},
      {20000, 3, {5000, 5001, 5002}, false},
      {3, LogRingSize + 5, {}, true},
      {0, 0xFFFFFFFF, {}, true},
      // start + i wraps at 2^32, where the ring index jumps from 2295 to 0
      {0xFFFFFFFF, 2, {2295, 0}, false},
      {0xFFFFFFFF - 99, LogRingSize, allBut14900, false},
  };

  OduSensor sensors[6];
  FillDefaults(sensors);
  Arrays a;
  for (uint32_t i = 0; i < LogRingSize; ++i) {
    a.records[i].time = static_cast<int32_t>(i);
    // Codes differ between neighbouring slots and channels, so a mixed-up index shows, and the
    // modulus keeps them within 0 to 4095. Slot 1, channel 2 gets 7 + 1222 = 1229.
    for (int ch = 0; ch < 6; ++ch)
      a.records[i].code[ch] = static_cast<uint16_t>((i * 7 + ch * 611) % 4096);
  }
  // Each slot converted on its own, as the reference.
  Arrays single;
  for (uint32_t i = 0; i < LogRingSize; ++i)
    odu_PHDtoAPD(a.records.data(), single.out.data(), i, 1, sensors);

  for (const Case& c : cases) {
    // New output for each case, since slots written by an earlier one would hide a missing write.
    Arrays run;
    run.records = a.records;
    ASSERT_EQ(odu_PHDtoAPD(run.records.data(), run.out.data(), c.start, c.count,
                           sensors),
              0u);
    for (uint32_t i = 0; i < LogRingSize; ++i) {
      const bool expected = c.all || c.written.count(i) != 0;
      if (expected) {
        // ASSERT ends the test at the first wrong slot instead of reporting thousands.
        ASSERT_EQ(
            std::memcmp(&run.out[i], &single.out[i], sizeof(OduApdRecord)), 0)
            << "start " << c.start << " count " << c.count << " slot " << i;
      } else {
        ASSERT_TRUE(run.Untouched(i))
            << "start " << c.start << " count " << c.count << " slot " << i;
      }
    }
  }
}

TEST(PHDtoAPD, RefusesNullArrays) {
  OduSensor sensors[6];
  FillDefaults(sensors);
  Arrays a;
  EXPECT_EQ(odu_PHDtoAPD(nullptr, a.out.data(), 0, 1, sensors), 87u);
  EXPECT_EQ(odu_PHDtoAPD(a.records.data(), nullptr, 0, 1, sensors), 87u);
  EXPECT_EQ(odu_PHDtoAPD(a.records.data(), a.out.data(), 0, 1, nullptr), 87u);
  EXPECT_TRUE(a.Untouched(0));
}

}  // namespace
