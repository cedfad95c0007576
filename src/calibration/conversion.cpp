#include "calibration/conversion.h"

namespace rv4410 {

Result PHDtoAPD(const OduPhdRecord*, OduApdRecord*, uint32_t, uint32_t,
                const OduSensor*) {
  return err::kInvalidFunction;
}

}  // namespace rv4410
