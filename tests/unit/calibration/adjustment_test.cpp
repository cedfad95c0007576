/*
 * Checks that fitting one sensor record from measured values gives exact results and leaves
 * everything else alone. A fixture fixes the clock, fills six records and keeps a byte copy of
 * them. Each test then calls odu_AdjustSensor and compares the records with the expected bits or
 * with that copy, so the copy has to be taken after the last change to the records and before the
 * call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "common/conversion_cases.h"
#include "common/library_services.h"
#include "rv4410.h"

namespace {

using namespace calibration_cases;

// More than 32 bits of seconds: the record keeps the low 32.
constexpr int64_t kNow = 0x123456789LL;

class AdjustSensor : public ::testing::Test {
 protected:
  void SetUp() override {
    fakes_.clock.SetWallClock(kNow);
    Reset();
  }

  void Reset() {
    FillDefaults(sensors_);
    // A recognisable value, so that an adjustment that clears or overwrites the field is noticed.
    for (OduSensor& s : sensors_) s.reserved = 0x1234;
    std::memcpy(before_, sensors_, sizeof sensors_);
  }

  rv4410::testing::LibraryFakes fakes_;
  OduSensor sensors_[6];
  OduSensor before_[6];
};

TEST_F(AdjustSensor, FitsTheRecordOfItsKindBitForBit) {
  for (const AdjustCase& c : kAdjustCases) {
    // Cases share the fixture, so each starts from fresh records and a fresh copy.
    Reset();
    float values[5];
    std::memcpy(values, c.values, sizeof values);
    ASSERT_EQ(odu_AdjustSensor(c.kind, sensors_, values), 0u) << c.name;
    const OduSensor& s = sensors_[c.kind];
    const OduSensor& old = before_[c.kind];
    // Floats are compared by their bits, so a difference in the last place of rounding already
    // fails.
    EXPECT_EQ(Bits(s.gain), c.gain) << c.name;
    EXPECT_EQ(Bits(s.offset), c.offset) << c.name;
    EXPECT_EQ(s.zeroCode, c.zeroCode) << c.name;
    // The cast drops the high part: 0x123456789 is stored as 0x23456789.
    EXPECT_EQ(s.adjustTime, static_cast<uint32_t>(kNow)) << c.name;
    EXPECT_EQ(odu_CheckSensorSum(&s), 0u) << c.name;
    EXPECT_EQ(s.reserved, old.reserved) << c.name;
    EXPECT_EQ(Bits(s.rangeLow), Bits(old.rangeLow)) << c.name;
    EXPECT_EQ(Bits(s.rangeHigh), Bits(old.rangeHigh)) << c.name;
    for (uint32_t j = 0; j < 6; ++j) {
      if (j != c.kind) {
        EXPECT_EQ(std::memcmp(&sensors_[j], &before_[j], sizeof(OduSensor)), 0)
            << c.name << " touched record " << j;
      }
    }
  }
}

TEST_F(AdjustSensor, LetsANaNThroughTheNegligibleRule) {
  // Both pairs are equal, so each difference is 0 and the quotient is NaN, which the call has to
  // store and still report success.
  float values[4] = {1, 1, 2, 2};  // 0/0
  ASSERT_EQ(odu_AdjustSensor(4, sensors_, values), 0u);
  EXPECT_TRUE(std::isnan(sensors_[4].gain));
  EXPECT_TRUE(std::isnan(sensors_[4].offset));
  // The checksum is taken over the words, so a record holding NaN still has to pass.
  EXPECT_EQ(odu_CheckSensorSum(&sensors_[4]), 0u);
}

TEST_F(AdjustSensor, RefusesAKindAboveFiveAndNullPointers) {
  float values[5] = {0, 1, 0, 2, 0};
  for (uint32_t kind : {6u, 0xFFFFFFFFu})
    EXPECT_EQ(odu_AdjustSensor(kind, sensors_, values), 87u) << kind;
  EXPECT_EQ(odu_AdjustSensor(0, nullptr, values), 87u);
  EXPECT_EQ(odu_AdjustSensor(0, sensors_, nullptr), 87u);
  // One comparison after all four refused calls shows that none of them wrote to the records.
  EXPECT_EQ(std::memcmp(sensors_, before_, sizeof sensors_), 0);
}

}  // namespace
