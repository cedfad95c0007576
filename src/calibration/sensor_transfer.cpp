/*
 * Moves calibration records between the caller's array and the unit over a Console. GetSensor
 * sends one command and has ParseSensorLine handle the reply text, which picks the array slot from
 * the address in it; SetSensor writes the records out word by word.
 */
#include "calibration/sensor_transfer.h"

#include <string>

#include "base/text.h"
#include "calibration/sensor_record.h"
#include "commands/commands.h"

namespace rv4410 {

Result ParseSensorLine(OduSensor* sensors, const char* text) {
  const std::string address = GetField(text, 0, kFieldDelimiters);
  if (address.empty()) return 0;
  if (address[0] == '!') return ParseErrorLine(text);
  const uint32_t a = ParseHex(address.c_str());
  const uint32_t last = kSensorBaseAddress + (kSensorCount - 1) * kSensorWords;
  // Accepts only the first word of a record, 0xC0 to 0xE8 in steps of 8: 0xC8 selects record 1,
  // while 0xC4 is skipped with result 0.
  if (a < kSensorBaseAddress || a > last ||
      (a - kSensorBaseAddress) % kSensorWords)
    return 0;
  uint32_t words[kSensorWords];
  // Field 0 is the address, hence k + 1; an absent field becomes a zero word.
  for (uint32_t k = 0; k < kSensorWords; ++k)
    words[k] = ParseHex(
        GetField(text, static_cast<int32_t>(k + 1), kFieldDelimiters).c_str());
  OduSensor* sensor = &sensors[(a - kSensorBaseAddress) / kSensorWords];
  SensorFromWords(words, sensor);
  // The record is already stored here, so a mismatch returns kInvalidData with the slot
  // overwritten.
  return CheckSensorSum(sensor);
}

namespace commands {

Result GetSensor(Console& console, OduSensor* sensors) {
  const Result r = console.SendLine("APB c0");
  if (r != 0) return r;
  return console.ReadReply(
      ReplyShape::kPairs, [sensors](const ReplyText& reply) {
        return ParseSensorLine(sensors, reply.text.c_str());
      });
}

Result SetSensor(Console& console, const OduSensor* sensors) {
  for (uint32_t record = 0; record < kSensorCount; ++record) {
    uint32_t words[kSensorWords];
    SensorToWords(sensors[record], words);
    for (uint32_t k = 0; k < kSensorWords; ++k) {
      const Result r = WriteWord(
          console, kSensorBaseAddress + record * kSensorWords + k, words[k]);
      // Stops at the first failure; words already written are not rolled back.
      if (r != 0) return r;
    }
  }
  return 0;
}

}  // namespace commands

}  // namespace rv4410
