// `odu serve`: a read-only web dashboard over the collector's database.
#pragma once

#include "fleet/fleet_commands.h"

namespace odu::serve {

using fleet::ServeOptions;

// Until SIGINT or SIGTERM.
void RunServe(const ServeOptions& options);

}  // namespace odu::serve
