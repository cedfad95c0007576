// Whatever a unit sends, every reply reader ends with a result code, stays
// inside the caller's buffers and returns in bounded time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/scripted_connection.h"

using rv4410::testing::ScriptedConnection;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string reply(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Every send gets the same reply, so retries and multi-command reads see
  // input too.
  ScriptedConnection unit(std::vector<std::string>(32, reply));
  // The link's runs split the reply anywhere: one byte to all of it.
  unit.runSize =
      data[0] / 9 % 4 == 3 ? static_cast<size_t>(-1) : data[0] / 9 % 4 * 7 + 1;
  // Only a crash or a sanitizer report is a finding: results are dropped.
  switch (data[0] % 9) {
    case 0: {
      OduStatus status{};
      (void)unit.GetStatus(&status);
      break;
    }
    case 1: {
      static OduPhdRecord records[LogRingSize];
      (void)unit.GetPHD(records, data[0], 20);
      break;
    }
    case 2: {
      OduPhdRecord record{};
      (void)unit.MeasurePHD(&record);
      break;
    }
    case 3: {
      char text[64];
      (void)unit.GetUserText(text, sizeof text);
      break;
    }
    case 4: {
      OduSensor sensors[6]{};
      (void)unit.GetSensor(sensors);
      break;
    }
    case 5: {
      uint32_t value = 0;
      (void)unit.ReadWord(0x15, &value);
      break;
    }
    case 6:
      (void)unit.SetNtpServer("");
      break;
    case 7:
      (void)unit.Execute("STOP");
      break;
    default: {
      std::string line;
      while (unit.ReadLine(&line) == 0) {
      }
      break;
    }
  }
  return 0;
}
