// The calibration tables through the real RV4410.dll: the 32-bit build must
// give the native build's bits.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "common/conversion_cases.h"
#include "dll.h"

namespace {

using namespace calibration_cases;

class DllCalibration : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test calls into a DLL that
  // did not load.
  void SetUp() override { ASSERT_NE(dll.module(), nullptr); }
  Dll& dll = Dll::Get();
};

TEST_F(DllCalibration, ChecksumsAndDefaults) {
  for (const ChecksumCase& c : kChecksumCases) {
    uint32_t words[8];
    std::memcpy(words, c.words, sizeof c.words);
    words[7] = 0;
    OduSensor s;
    // Copying raw words gives the sensor exactly the table's bits, with no field passing through a
    // conversion.
    std::memcpy(&s, words, sizeof s);
    EXPECT_EQ(dll.odu_SetSensorSum(&s), 0u);
    EXPECT_EQ(s.checksum, c.sum);
    EXPECT_EQ(dll.odu_CheckSensorSum(&s), 0u);
    // The same sensor was accepted just before, so the 13 comes from this change of one alone.
    s.checksum += 1;
    EXPECT_EQ(dll.odu_CheckSensorSum(&s), 13u);
  }
  OduSensor sensors[6], expected[6];
  // The filler makes a field that the DLL leaves unset differ from the expected defaults.
  std::memset(sensors, 0x77, sizeof sensors);
  FillDefaults(expected);
  for (uint32_t i = 0; i < 6; ++i) {
    // These two fields are given their expected values beforehand, so the memcmp over whole
    // structs does not require the call to fill them.
    sensors[i].reserved = expected[i].reserved;
    sensors[i].adjustTime = expected[i].adjustTime;
    ASSERT_EQ(dll.odu_GetDefaultSensor(i, sensors), 0u);
  }
  EXPECT_EQ(std::memcmp(sensors, expected, sizeof sensors), 0);
  // The valid indexes are 0 to 5, so 6 is the first one refused.
  EXPECT_EQ(dll.odu_GetDefaultSensor(6, sensors), 87u);
}

TEST_F(DllCalibration, AdjustmentsGiveTheNativeBits) {
  for (const AdjustCase& c : kAdjustCases) {
    OduSensor sensors[6];
    FillDefaults(sensors);
    float values[5];
    std::memcpy(values, c.values, sizeof values);
    // The call stamps the current time in whole seconds, and the clock may tick during it, so the
    // stamp is checked against a range and not one value.
    const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    ASSERT_EQ(dll.odu_AdjustSensor(c.kind, sensors, values), 0u) << c.name;
    const uint32_t after = static_cast<uint32_t>(std::time(nullptr));
    const OduSensor& s = sensors[c.kind];
    EXPECT_EQ(Bits(s.gain), c.gain) << c.name;
    EXPECT_EQ(Bits(s.offset), c.offset) << c.name;
    EXPECT_EQ(s.zeroCode, c.zeroCode) << c.name;
    EXPECT_TRUE(s.adjustTime >= before && s.adjustTime <= after) << c.name;
    // The sensor's fields have changed, so this passes only if the call also brought the checksum
    // up to date.
    EXPECT_EQ(dll.odu_CheckSensorSum(&s), 0u) << c.name;
  }
  OduSensor sensors[6];
  float values[5] = {};
  EXPECT_EQ(dll.odu_AdjustSensor(6, sensors, values), 87u);
}

TEST_F(DllCalibration, ConversionsGiveTheNativeBits) {
  std::vector<OduPhdRecord> records(LogRingSize);
  std::vector<OduApdRecord> out(LogRingSize);
  for (const ConversionCase& c : kConversionCases) {
    OduSensor sensors[6];
    FillDefaults(sensors);
    ApplyOverride(c.sensor, sensors);
    // At the end of the ring and the start: the walk wraps.
    for (uint32_t idx : {LogRingSize - 1u, 0u}) {
      records[idx].time = 1700000000;
      std::memcpy(records[idx].code, c.code, sizeof c.code);
    }
    // Clears the previous case's results, which could otherwise pass for this one's.
    std::memset(out.data(), 0, out.size() * sizeof(OduApdRecord));
    // Starting at LogRingSize - 1 with a count of 2 converts the last record and then record 0.
    ASSERT_EQ(dll.odu_PHDtoAPD(records.data(), out.data(), LogRingSize - 1, 2,
                               sensors),
              0u);
    for (uint32_t idx : {LogRingSize - 1u, 0u}) {
      const OduApdRecord& r = out[idx];
      EXPECT_EQ(r.time, 1700000000) << c.name;
      for (int ch = 0; ch < 5; ++ch)
        EXPECT_EQ(Bits(r.value[ch]), c.value[ch])
            << c.name << ", channel " << ch;
      EXPECT_EQ(r.relativeCode, c.relativeCode) << c.name;
    }
    // Index 1 would be the third record of the walk; a time other than 0 there would mean that it
    // ran past its count.
    EXPECT_EQ(out[1].time, 0) << c.name;
  }
}

}  // namespace
