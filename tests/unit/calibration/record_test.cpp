/*
 * Checks the sensor record's checksum and its default contents. Records are built from raw words
 * or fill bytes, passed to the exported functions and compared as bits, so that neither float
 * comparison nor an unset field can hide a difference. The defaults test also relies on
 * odu_CheckSensorSum, which the checksum test covers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/conversion_cases.h"
#include "rv4410.h"

namespace {

using calibration_cases::Bits;
using calibration_cases::kChecksumCases;
using calibration_cases::kDefaultRanges;

// Lays eight words over a record, with the checksum last; copying bytes avoids any float
// conversion.
OduSensor FromWords(const uint32_t (&words)[7], uint32_t checksum) {
  uint32_t all[8];
  std::memcpy(all, words, sizeof words);
  all[7] = checksum;
  OduSensor s;
  std::memcpy(&s, all, sizeof s);
  return s;
}

TEST(SensorChecksum, IsTheWrappingSumOfTheFirstSevenWords) {
  for (const auto& c : kChecksumCases) {
    // Starts with a checksum unrelated to the words, so the setter has to replace it.
    OduSensor s = FromWords(c.words, 0xDEADBEEF);
    EXPECT_EQ(odu_SetSensorSum(&s), 0u);
    EXPECT_EQ(s.checksum, c.sum) << c.sum;
    const OduSensor set = s;
    EXPECT_EQ(odu_CheckSensorSum(&s), 0u);
    // Checking must not alter the record, not even to repair it.
    EXPECT_EQ(std::memcmp(&s, &set, sizeof s), 0);
    s.checksum = c.sum + 1;
    EXPECT_EQ(odu_CheckSensorSum(&s), 13u) << c.sum;
  }
}

TEST(DefaultSensor, SetsOneRecordAndKeepsItsFirstTwoWords) {
  for (uint32_t i = 0; i < 6; ++i) {
    OduSensor sensors[6];
    // The fill is unlike any default, so a field the call forgets to set fails below.
    std::memset(sensors, 0xA5, sizeof sensors);
    sensors[i].reserved = 0x12345678;
    sensors[i].adjustTime = 0x9ABCDEF0;
    OduSensor before[6];
    std::memcpy(before, sensors, sizeof sensors);

    ASSERT_EQ(odu_GetDefaultSensor(i, sensors), 0u) << i;
    const OduSensor& s = sensors[i];
    EXPECT_EQ(s.reserved, 0x12345678u);
    EXPECT_EQ(s.adjustTime, 0x9ABCDEF0u);
    EXPECT_EQ(Bits(s.rangeLow), kDefaultRanges[i].low) << i;
    EXPECT_EQ(Bits(s.rangeHigh), kDefaultRanges[i].high) << i;
    // Zero bits also rule out a negative zero, which would compare equal as a float.
    EXPECT_EQ(Bits(s.offset), 0u);
    // The bits of 1.0f.
    EXPECT_EQ(Bits(s.gain), 0x3F800000u);
    EXPECT_EQ(s.zeroCode, 0u);
    EXPECT_EQ(odu_CheckSensorSum(&s), 0u) << i;
    for (uint32_t j = 0; j < 6; ++j) {
      if (j != i) {
        EXPECT_EQ(std::memcmp(&sensors[j], &before[j], sizeof(OduSensor)), 0)
            << i << " touched " << j;
      }
    }
  }
}

TEST(DefaultSensor, RefusesAnIndexAboveFive) {
  // The first index past the end and the largest one, which would be -1 if treated as signed.
  for (uint32_t index : {6u, 0xFFFFFFFFu}) {
    OduSensor sensors[6];
    std::memset(sensors, 0x5A, sizeof sensors);
    OduSensor before[6];
    std::memcpy(before, sensors, sizeof sensors);
    EXPECT_EQ(odu_GetDefaultSensor(index, sensors), 87u) << index;
    EXPECT_EQ(std::memcmp(sensors, before, sizeof sensors), 0) << index;
  }
}

// The index 0 is valid here, so the refusal comes from the pointer alone.
TEST(SensorRecordExports, RefuseNullPointers) {
  EXPECT_EQ(odu_SetSensorSum(nullptr), 87u);
  EXPECT_EQ(odu_CheckSensorSum(nullptr), 87u);
  EXPECT_EQ(odu_GetDefaultSensor(0, nullptr), 87u);
}

}  // namespace
