// Every step is its own double expression, evaluated in the order written and
// rounded to single once per channel: the values must come out bit for bit
// the same on every build.
#include "calibration/conversion.h"

#include "calibration/adjustment.h"

namespace rv4410 {

namespace {

constexpr uint16_t kMissingBit = 0x8000;
// The single nearest to 998.9: a temperature this high is itself a missing
// value, and channel 1 cannot be compensated with it.
constexpr double kTemperatureLimit = 998.9000244140625;

bool IsMissing(uint16_t code) { return (code & kMissingBit) != 0; }

// A channel's linear map, its sensor record's part worked out once per
// call: the same steps in the same order give the same bits, and a local
// copy cannot alias the output records, so nothing is reloaded per record.
// The per-record steps have internal linkage so that the conversion loop
// inlines them: in position-independent code the compiler calls a function
// of external linkage through the PLT, as another library might replace it.
struct LinearScale {
  double step, low, gain, offset;

  explicit LinearScale(const OduSensor& sensor)
      : step(static_cast<double>(sensor.rangeHigh - sensor.rangeLow) *
             0.000244140625),
        low(sensor.rangeLow),
        gain(sensor.gain),
        offset(sensor.offset) {}

  // Of a code that is not missing.
  float operator()(uint16_t code) const {
    const double scaled = step * static_cast<double>(code);
    const double shifted = scaled + low;
    const double gained = shifted * gain;
    const double result = gained + offset;
    return static_cast<float>(result);
  }
};

struct Scales {
  LinearScale channel[5];
  uint32_t zeroCode;

  explicit Scales(const OduSensor* sensors)
      : channel{LinearScale(sensors[0]), LinearScale(sensors[1]),
                LinearScale(sensors[2]), LinearScale(sensors[3]),
                LinearScale(sensors[4])},
        zeroCode(sensors[5].zeroCode) {}
};

float Channel0(uint16_t code, const LinearScale& linear) {
  if (IsMissing(code)) return kMissingTemperature;
  const double value = linear(code);
  const double result = value - 3.0;
  return static_cast<float>(result);
}

float Channel1(uint16_t code, float temperature, const LinearScale& linear) {
  if (IsMissing(code)) return kMissingTemperature;
  const double t = temperature;
  if (t >= kTemperatureLimit) return kMissingTemperature;
  const double value = linear(code);
  const double factor = TemperatureFactor(t);
  const double result = value / factor;
  return static_cast<float>(result);
}

float Channel2(uint16_t code, const LinearScale& linear) {
  if (IsMissing(code)) return kMissingChannel2;
  const double value = linear(code);
  const double ratio = value / 3.694916;
  const double a = ratio + 1.1337209302325582;
  const double term = a * 2.012;
  const double numerator = 0.33 - term;
  const double scaled = a * 0.4;
  const double denominator = scaled - 1.0;
  const double result = numerator / denominator;
  return static_cast<float>(result);
}

float Channel3(uint16_t code, const LinearScale& linear) {
  if (IsMissing(code)) return kMissingChannel3;
  const double value = linear(code);
  const double shifted = value - 0.625;
  const double a = shifted / 49.543689;
  const double numerator = a * 302.0;
  const double denominator = 2.5 - a;
  const double result = numerator / denominator;
  return static_cast<float>(result);
}

float Channel4(uint16_t code, const LinearScale& linear) {
  return IsMissing(code) ? kMissingChannel4 : linear(code);
}

uint32_t Channel5(uint16_t code, uint32_t zeroCode) {
  if (IsMissing(code)) return kMissingRelativeCode;
  const uint32_t difference = static_cast<uint32_t>(code) - zeroCode;
  return difference & 0xFFFu;
}

void Convert(const OduPhdRecord& record, const Scales& scales,
             OduApdRecord* out) {
  const float temperature = Channel0(record.code[0], scales.channel[0]);
  out->time = record.time;
  out->value[0] = temperature;
  out->value[1] = Channel1(record.code[1], temperature, scales.channel[1]);
  out->value[2] = Channel2(record.code[2], scales.channel[2]);
  out->value[3] = Channel3(record.code[3], scales.channel[3]);
  out->value[4] = Channel4(record.code[4], scales.channel[4]);
  out->relativeCode = Channel5(record.code[5], scales.zeroCode);
}

}  // namespace

Result PHDtoAPD(const OduPhdRecord* records, OduApdRecord* out, uint32_t start,
                uint32_t count, const OduSensor* sensors) {
  // The ring index is (start + i) mod 15000 with start + i wrapping at 2^32,
  // so the walk is at most two runs of consecutive ring slots: up to the
  // wrap, and from 0 on. A run longer than the ring converts the same inputs
  // to the same outputs again, so each run stops after one full turn.
  const uint64_t end = static_cast<uint64_t>(start) + count;
  const uint64_t wrap = uint64_t{1} << 32;
  const uint64_t firstLength = (end < wrap ? end : wrap) - start;
  const uint64_t secondLength = end > wrap ? end - wrap : 0;
  const Scales scales(sensors);
  const auto convertRun = [&](uint32_t first, uint64_t length) {
    const uint64_t n = length < LogRingSize ? length : LogRingSize;
    uint32_t idx = first % LogRingSize;
    for (uint64_t i = 0; i < n; ++i) {
      Convert(records[idx], scales, &out[idx]);
      if (++idx == LogRingSize) idx = 0;
    }
  };
  convertRun(start, firstLength);
  convertRun(0, secondLength);
  return 0;
}

}  // namespace rv4410
