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

// The per-record steps have internal linkage so that the conversion loop
// inlines them: in position-independent code the compiler calls a function
// of external linkage through the PLT, as another library might replace it.
float Linear(uint16_t code, float missing, const OduSensor& sensor) {
  if (IsMissing(code)) return missing;
  const float span = sensor.rangeHigh - sensor.rangeLow;
  const double d = span;
  const double step = d * 0.000244140625;
  const double scaled = step * static_cast<double>(code);
  const double shifted = scaled + static_cast<double>(sensor.rangeLow);
  const double gained = shifted * static_cast<double>(sensor.gain);
  const double result = gained + static_cast<double>(sensor.offset);
  return static_cast<float>(result);
}

float Channel0(uint16_t code, const OduSensor& sensor) {
  if (IsMissing(code)) return kMissingTemperature;
  const double linear = Linear(code, kMissingTemperature, sensor);
  const double result = linear - 3.0;
  return static_cast<float>(result);
}

float Channel1(uint16_t code, float temperature, const OduSensor& sensor) {
  if (IsMissing(code)) return kMissingTemperature;
  const double t = temperature;
  if (t >= kTemperatureLimit) return kMissingTemperature;
  const double linear = Linear(code, kMissingTemperature, sensor);
  const double factor = TemperatureFactor(t);
  const double result = linear / factor;
  return static_cast<float>(result);
}

float Channel2(uint16_t code, const OduSensor& sensor) {
  if (IsMissing(code)) return kMissingChannel2;
  const double linear = Linear(code, kMissingChannel2, sensor);
  const double ratio = linear / 3.694916;
  const double a = ratio + 1.1337209302325582;
  const double term = a * 2.012;
  const double numerator = 0.33 - term;
  const double scaled = a * 0.4;
  const double denominator = scaled - 1.0;
  const double result = numerator / denominator;
  return static_cast<float>(result);
}

float Channel3(uint16_t code, const OduSensor& sensor) {
  if (IsMissing(code)) return kMissingChannel3;
  const double linear = Linear(code, kMissingChannel3, sensor);
  const double shifted = linear - 0.625;
  const double a = shifted / 49.543689;
  const double numerator = a * 302.0;
  const double denominator = 2.5 - a;
  const double result = numerator / denominator;
  return static_cast<float>(result);
}

uint32_t Channel5(uint16_t code, const OduSensor& sensor) {
  if (IsMissing(code)) return kMissingRelativeCode;
  const uint32_t difference = static_cast<uint32_t>(code) - sensor.zeroCode;
  return difference & 0xFFFu;
}

void Convert(const OduPhdRecord& record, const OduSensor* sensors,
             OduApdRecord* out) {
  out->time = record.time;
  out->value[0] = Channel0(record.code[0], sensors[0]);
  out->value[1] = Channel1(record.code[1], out->value[0], sensors[1]);
  out->value[2] = Channel2(record.code[2], sensors[2]);
  out->value[3] = Channel3(record.code[3], sensors[3]);
  out->value[4] = LinearValue(record.code[4], kMissingChannel4, sensors[4]);
  out->relativeCode = Channel5(record.code[5], sensors[5]);
}

}  // namespace

float LinearValue(uint16_t code, float missing, const OduSensor& sensor) {
  return Linear(code, missing, sensor);
}

void ConvertRecord(const OduPhdRecord& record, const OduSensor* sensors,
                   OduApdRecord* out) {
  Convert(record, sensors, out);
}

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
  const auto convertRun = [&](uint32_t first, uint64_t length) {
    const uint64_t n = length < LogRingSize ? length : LogRingSize;
    uint32_t idx = first % LogRingSize;
    for (uint64_t i = 0; i < n; ++i) {
      Convert(records[idx], sensors, &out[idx]);
      if (++idx == LogRingSize) idx = 0;
    }
  };
  convertRun(start, firstLength);
  convertRun(0, secondLength);
  return 0;
}

}  // namespace rv4410
