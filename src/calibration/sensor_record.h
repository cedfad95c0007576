// The calibration record: checksum and factory defaults.
#pragma once

#include "platform/result.h"
#include "rv4410.h"

namespace rv4410 {

Result SetSensorSum(OduSensor* sensor);
Result CheckSensorSum(const OduSensor* sensor);
Result GetDefaultSensor(uint32_t channel, OduSensor* sensors);

}  // namespace rv4410
