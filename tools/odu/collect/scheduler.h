// Visits a fleet: units in parallel, each by one connection at a time,
// once or on a period, with a back-off for units that keep failing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store.h"
#include "units_config.h"
#include "visit.h"

namespace odu::collect {

struct ScheduleOptions {
  std::string dbUrl;
  int jobs = 8;
  std::optional<int64_t> everyMs;  // nothing: one round, then stop
  VisitSettings visit;
};

// The wait before the next try after `failures` failed visits in a row:
// the period, doubling with each further failure, at most an hour (or the
// period, when that is longer).
int64_t BackoffMs(int failures, int64_t periodMs);

// Whether a unit is due for a visit on a period: not visited within half a
// period (by any collector sharing the database), and past its back-off.
bool Due(const UnitHistory& history, int64_t nowMs, int64_t periodMs);

// Visits until done (one round) or until SIGTERM or SIGINT, which let the
// visits in flight finish and store their batches; those that cannot
// within 8 s are abandoned, nothing of them stored, and the process ends
// there. Answers the exit status: 0 when every visit of a single round
// succeeded (always 0 for a service that was stopped), 1 otherwise.
int RunSchedule(const std::vector<UnitConfig>& units,
                const ScheduleOptions& options);

// "10m", "30s", "2h", "1d" or plain seconds; nothing for anything else.
std::optional<int64_t> ParseDurationMs(const std::string& text);

}  // namespace odu::collect
