#pragma once

#include "platform/result.h"
#include "rv4410.h"

namespace rv4410 {

Result PHDtoAPD(const OduPhdRecord* records, OduApdRecord* out, uint32_t start,
                uint32_t count, const OduSensor* sensors);

}  // namespace rv4410
