#include "calibration/sensor_record.h"

namespace rv4410 {

Result SetSensorSum(OduSensor*) { return err::kInvalidFunction; }
Result CheckSensorSum(const OduSensor*) { return err::kInvalidFunction; }
Result GetDefaultSensor(uint32_t, OduSensor*) { return err::kInvalidFunction; }

}  // namespace rv4410
