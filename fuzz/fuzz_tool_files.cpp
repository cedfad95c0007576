// The files the tool reads from people: a raw log CSV (then converted and
// written in every form) and a units file. A usage error is the expected
// answer to a broken file; anything else escaping, or a crash, is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "failure.h"
#include "records.h"
#include "units_config.h"

namespace {

void RawCsv(const std::string& text) {
  std::istringstream in(text);
  std::vector<odu::LogRow> rows;
  try {
    rows = odu::ReadRawCsv(in, "fuzz.csv");
  } catch (const odu::UsageError&) {
    return;
  }
  OduSensor sensors[6] = {};
  for (uint32_t i = 0; i < 6; ++i) odu_GetDefaultSensor(i, sensors);
  odu::ConvertRows(rows, sensors);
  std::ostringstream out;
  for (odu::Format f : {odu::Format::kTable, odu::Format::kCsv,
                        odu::Format::kJson, odu::Format::kNdjson})
    odu::WriteLogRows(out, f, rows, true, true, false);
}

void UnitsFile(const std::string& text) {
  try {
    (void)odu::ParseUnitsConfig(text, "fuzz.toml");
  } catch (const odu::UsageError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  RawCsv(text);
  UnitsFile(text);
  return 0;
}
