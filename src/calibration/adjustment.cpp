#include "calibration/adjustment.h"

namespace rv4410 {

Result AdjustSensor(uint32_t, OduSensor*, const float*) {
  return err::kInvalidFunction;
}

}  // namespace rv4410
