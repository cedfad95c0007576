/* The public header compiles as C, with the same record layout. */
#include <stddef.h>

#include "rv4410.h"

int odu_c_header_layout_ok(void) {
  return sizeof(OduStatus) == 376 && offsetof(OduStatus, time) == 372 &&
         sizeof(OduPhdRecord) == 16 && sizeof(OduIpSettings) == 16 &&
         sizeof(OduSensor) == 32 && sizeof(OduApdRecord) == 28 &&
         LogRingSize == 15000;
}
