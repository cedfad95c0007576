// `odu collect`: visits of the units of the units file into a database, or
// records out of it with --export.
#pragma once

#include "fleet/fleet_commands.h"

namespace odu::collect {

using fleet::CollectOptions;

void RunCollect(const CollectOptions& options);

}  // namespace odu::collect
