/*
 * Views a calibration record as eight raw words, which is how its checksum is formed, tested and
 * renewed. Code that changes a field must call SetSensorSum afterwards, or CheckSensorSum will
 * reject the record.
 */
#include "calibration/sensor_record.h"

#include <cstring>

namespace rv4410 {

static_assert(sizeof(OduSensor) == kSensorWords * sizeof(uint32_t),
              "OduSensor is part of the binary interface: 8 words, no padding");

namespace {

struct DefaultRange {
  float low;
  float high;
};

constexpr DefaultRange kDefaultRanges[kSensorCount] = {
    {-15.625f, 109.375f}, {-25.8065f, 103.2258f}, {0.0f, 5.0f},
    {0.0f, 5.0f},         {-0.083f, 0.543f},      {0.0f, 0.0f},
};

}  // namespace

void SensorToWords(const OduSensor& sensor, uint32_t words[kSensorWords]) {
  // Copying bytes keeps the exact bit patterns of the floats; a numeric conversion would change
  // the words and the sum.
  std::memcpy(words, &sensor, sizeof sensor);
}

void SensorFromWords(const uint32_t words[kSensorWords], OduSensor* sensor) {
  std::memcpy(sensor, words, sizeof *sensor);
}

uint32_t SensorSum(const OduSensor& sensor) {
  uint32_t words[kSensorWords];
  SensorToWords(sensor, words);
  uint32_t sum = 0;
  // The last word stays out of the sum, and unsigned addition wraps without error.
  for (uint32_t i = 0; i < kSensorWords - 1; ++i) sum += words[i];
  return sum;
}

Result SetSensorSum(OduSensor* sensor) {
  sensor->checksum = SensorSum(*sensor);
  return 0;
}

Result CheckSensorSum(const OduSensor* sensor) {
  return sensor->checksum == SensorSum(*sensor) ? err::kSuccess
                                                : err::kInvalidData;
}

Result GetDefaultSensor(uint32_t channel, OduSensor* sensors) {
  if (channel >= kSensorCount) return err::kInvalidParameter;
  OduSensor& s = sensors[channel];
  s.rangeLow = kDefaultRanges[channel].low;
  s.rangeHigh = kDefaultRanges[channel].high;
  s.offset = 0.0f;
  s.gain = 1.0f;
  s.zeroCode = 0;
  // Comes last because the sum must cover the values just set; adjustTime keeps what it held.
  return SetSensorSum(&s);
}

}  // namespace rv4410
