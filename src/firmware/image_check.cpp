#include "firmware/image_check.h"

namespace rv4410 {

Result CheckFirmwareImage(const char*, int32_t*, int32_t*) {
  return err::kInvalidFunction;
}

}  // namespace rv4410
