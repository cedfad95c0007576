// Every step is its own double expression, evaluated in the order written and
// rounded to single only where the result is stored: the fitted words must
// come out bit for bit the same on every build.
#include "calibration/adjustment.h"

#include <cmath>

#include "calibration/sensor_record.h"
#include "platform/clock.h"

namespace rv4410 {

namespace {

// The single nearest to 1e-7 (0x33D6BF95): fitted words smaller in magnitude
// are stored as 0.
constexpr float kNegligible = 1e-7f;

float DropNegligible(float value) {
  if (value > -kNegligible && value < kNegligible) return 0.0f;
  return value;
}

// The record keeps the adjustment's moment as 32 bits of the Unix time.
uint32_t AdjustmentTime(platform::Clock& clock) {
  return static_cast<uint32_t>(static_cast<uint64_t>(clock.UnixSeconds()));
}

float Kind2Transform(float value) {
  const double v = value;
  const double numerator = v + 0.33;
  const double scaled = v * 0.4;
  const double denominator = scaled + 2.012;
  const double q = numerator / denominator;
  const double shifted = q - 1.1337209302325582;
  const double result = shifted * 3.694916;
  return static_cast<float>(result);
}

float Kind3Transform(float value) {
  const double v = value;
  const double denominator = v + 302.0;
  const double ratio = v / denominator;
  const double scaled = ratio * 49.543689;
  const double result = scaled + 0.625;
  return static_cast<float>(result);
}

Result SetZeroCode(OduSensor* sensor, const float* values,
                   platform::Clock& clock) {
  const uint64_t observed = static_cast<uint64_t>(TruncateToInteger(values[0]));
  const uint64_t wanted = static_cast<uint64_t>(TruncateToInteger(values[1]));
  // 4096 divides 2^64, so the wrapping difference has the right low bits.
  sensor->zeroCode = static_cast<uint32_t>((observed - wanted) & 0xFFFu);
  sensor->adjustTime = AdjustmentTime(clock);
  return SetSensorSum(sensor);
}

}  // namespace

int64_t TruncateToInteger(float value) {
  // 2^63 is exact as a single; the negated test is also false for NaN.
  constexpr float kLimit = 9223372036854775808.0f;
  if (!(std::fabs(value) < kLimit)) return 0;
  return static_cast<int64_t>(value);
}

Result TwoPointFit(OduSensor* sensor, float x1, float x2, float y1, float y2,
                   platform::Clock& clock) {
  const double dx1 = x1;
  const double dx2 = x2;
  const double dy1 = y1;
  const double dy2 = y2;
  const double rise = dy2 - dy1;
  const double run = dx2 - dx1;
  const double slope = rise / run;
  sensor->gain = DropNegligible(static_cast<float>(slope));
  // The intercept takes the unrounded slope, not the stored gain.
  const double product = dx1 * slope;
  const double intercept = dy1 - product;
  sensor->offset = DropNegligible(static_cast<float>(intercept));
  sensor->adjustTime = AdjustmentTime(clock);
  return SetSensorSum(sensor);
}

Result AdjustSensor(uint32_t kind, OduSensor* sensors, const float* values,
                    platform::Clock& clock) {
  if (kind >= kSensorCount) return err::kInvalidParameter;
  OduSensor* sensor = &sensors[kind];
  if (kind == 5) return SetZeroCode(sensor, values, clock);
  float v[4] = {values[0], values[1], values[2], values[3]};
  switch (kind) {
    case 1: {
      const double factor = TemperatureFactor(static_cast<double>(values[4]));
      for (float& x : v) {
        const double product = static_cast<double>(x) * factor;
        x = static_cast<float>(product);
      }
      break;
    }
    case 2:
      for (float& x : v) x = Kind2Transform(x);
      break;
    case 3:
      for (float& x : v) x = Kind3Transform(x);
      break;
    default:
      break;
  }
  return TwoPointFit(sensor, v[0], v[1], v[2], v[3], clock);
}

}  // namespace rv4410
