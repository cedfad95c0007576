#pragma once

#include "platform/result.h"
#include "rv4410.h"

namespace rv4410 {

Result AdjustSensor(uint32_t kind, OduSensor* sensors, const float* values);

}  // namespace rv4410
