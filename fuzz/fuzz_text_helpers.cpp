/*
 * Feeds arbitrary bytes to the text parsers and drops their results, so only a crash or sanitizer
 * report counts.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Read as a C string, this ends at the input's first zero byte; only Trim gets what follows.
  const char* line = text.c_str();
  (void)rv4410::ParseErrorLine(line);
  for (int i = 0; i < 14; ++i)
    rv4410::ParseHex(
        rv4410::GetField(line, i, rv4410::kFieldDelimiters).c_str());
  rv4410::ParseDecimal(line);
  rv4410::Trim(text);
  return 0;
}
