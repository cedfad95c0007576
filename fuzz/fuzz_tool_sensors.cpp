// A calibration file as `odu sensors get --json` writes it and `sensors set
// --file` and `convert --sensors` read it: any bytes give six records or a
// JSON or usage error, nothing else.
#include <cstddef>
#include <cstdint>

#include "failure.h"
#include "records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OduSensor sensors[6] = {};
  try {
    odu::SensorsFromJson(odu::Json::parse(data, data + size), sensors);
  } catch (const odu::Json::exception&) {
  } catch (const odu::UsageError&) {
  }
  return 0;
}
