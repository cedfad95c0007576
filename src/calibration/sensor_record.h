// The calibration record: checksum and factory defaults.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "rv4410.h"

namespace rv4410 {

inline constexpr uint32_t kSensorCount = 6;
inline constexpr uint32_t kSensorWords = 8;
// Unit word address of record 0; record i starts 8 * i words later.
inline constexpr uint32_t kSensorBaseAddress = 0xC0;

// Sum of words 0 to 6 modulo 2^32; the singles count by their bit patterns.
uint32_t SensorSum(const OduSensor& sensor);
Result SetSensorSum(OduSensor* sensor);
// 0 when the checksum matches, else 13.
Result CheckSensorSum(const OduSensor* sensor);
// 87 for a channel above 5; otherwise that one record gets its default range,
// offset 0, gain 1, zero code 0 and a fresh checksum.
Result GetDefaultSensor(uint32_t channel, OduSensor* sensors);

// The record as the unit stores it: eight 32-bit words in order.
void SensorToWords(const OduSensor& sensor, uint32_t words[kSensorWords]);
void SensorFromWords(const uint32_t words[kSensorWords], OduSensor* sensor);

}  // namespace rv4410
