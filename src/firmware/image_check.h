#pragma once

#include <cstdint>

#include "base/result.h"

namespace rv4410 {

// first and second may be null when the caller does not want them.
Result CheckFirmwareImage(const char* file, int32_t* first, int32_t* second);

}  // namespace rv4410
