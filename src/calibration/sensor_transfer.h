// Reading the six calibration records from the unit's reply to "APB c0".
#pragma once

#include "base/result.h"
#include "rv4410.h"

namespace rv4410 {

// One joined reply line "addr: w0 w1 ... w7". A block at 0xC0, 0xC8, ...,
// 0xE8 is stored into its record before its checksum is checked (0 or 13);
// other addresses and empty lines give 0 and store nothing; a "!" line gives
// its error code.
Result ParseSensorLine(OduSensor* sensors, const char* text);

}  // namespace rv4410
