// The six calibration records to and from the unit's memory words.
#pragma once

#include "base/result.h"
#include "console/console.h"
#include "rv4410.h"

namespace rv4410 {

// One joined reply line "addr: w0 w1 ... w7". A block at 0xC0, 0xC8, ...,
// 0xE8 is stored into its record before its checksum is checked (0 or 13);
// other addresses and empty lines give 0 and store nothing; a "!" line gives
// its error code.
Result ParseSensorLine(OduSensor* sensors, const char* text);

namespace commands {

Result GetSensor(Console& console, OduSensor* sensors);
Result SetSensor(Console& console, const OduSensor* sensors);

}  // namespace commands

}  // namespace rv4410
