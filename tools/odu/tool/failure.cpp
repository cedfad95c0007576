#include "failure.h"

#include "base/result_codes.h"

namespace odu {

std::string DescribeResult(uint32_t code) {
  const rv4410::ResultCodeInfo* info = rv4410::FindResultCode(code);
  if (!info) info = &rv4410::kUnknownResult;
  return std::to_string(code) + " " + info->name + ": " + info->meaning;
}

}  // namespace odu
