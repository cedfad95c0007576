// Parsers of the record lines of the LOG and MEASURE replies:
// "year.month.day hour:minute:second code0 ... code5 [slot]", split at the
// field delimiters.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "rv4410.h"

namespace rv4410 {

// One LOG line for ring slot `expected` (0 to LogRingSize - 1): stored in
// records[expected] when the line's slot, modulo LogRingSize, is that slot.
// Returns 0 (also for a line without a slot, which stores nothing), 9 for a
// slot out of order, or the code of a "!" line.
Result ParseLogLine(OduPhdRecord* records, const std::string& line,
                    uint32_t expected);

// Date, time and the six codes of one line into record; a line with an
// empty first field stores nothing. A date outside the record's time range
// stores ODU_TIME_INVALID. Returns 0 or the code of a "!" line.
Result ParsePhdLine(OduPhdRecord* record, const std::string& line);

}  // namespace rv4410
