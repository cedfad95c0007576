// A raw CSV file that `odu convert` reads: any bytes give rows or a usage
// error naming the line, nothing else.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "failure.h"
#include "records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    odu::ReadRawCsv(in, "input");
  } catch (const odu::UsageError&) {
  }
  return 0;
}
