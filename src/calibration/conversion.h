// Conversion of logged raw codes into engineering values.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "rv4410.h"

namespace rv4410 {

// Values stored for a raw code with bit 15 set.
inline constexpr float kMissingTemperature = 999.9f;  // channels 0 and 1
inline constexpr float kMissingChannel2 = 999.999f;
inline constexpr float kMissingChannel3 = 99.9999f;
inline constexpr float kMissingChannel4 = 9.99999f;
inline constexpr uint32_t kMissingRelativeCode = 0xFFFF;

// Converts records[idx] into out[idx] for idx = (start + i) mod 15000,
// i = 0 .. count - 1. Both arrays hold 15000 records. Always 0.
Result PHDtoAPD(const OduPhdRecord* records, OduApdRecord* out, uint32_t start,
                uint32_t count, const OduSensor* sensors);

}  // namespace rv4410
