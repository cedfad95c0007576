// Two-point adjustment of one channel's calibration record.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "platform/clock.h"
#include "rv4410.h"

namespace rv4410 {

// 87 for a kind above 5 (nothing changes); otherwise fits record `kind` from
// `values` (four singles x1, x2, y1, y2; kind 1 a fifth, the temperature;
// kind 5 two codes) and returns 0. Inputs are not validated.
Result AdjustSensor(uint32_t kind, OduSensor* sensors, const float* values,
                    platform::Clock& clock);

// Sets gain and offset of the line through (x1, y1) and (x2, y2), the
// adjustment time and the checksum. Always 0.
Result TwoPointFit(OduSensor* sensor, float x1, float x2, float y1, float y2,
                   platform::Clock& clock);

// 1.093 - (1.8 t + 32) * 0.0012: the channel 1 factor at t degrees Celsius.
// Inline: the conversion of every logged record calls it.
inline double TemperatureFactor(double t) {
  const double scaled = t * 1.8;
  const double fahrenheit = scaled + 32.0;
  const double term = fahrenheit * 0.0012;
  return 1.093 - term;
}

// The single truncated toward zero; NaN, infinities and magnitudes of 2^63
// or more give 0.
int64_t TruncateToInteger(float value);

}  // namespace rv4410
