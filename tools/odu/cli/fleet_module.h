// The fleet commands run in a module of their own, loaded at their first
// use: no other run maps SQLite, libpq, the HTTP server or what they need.
#pragma once

#include "fleet/fleet_commands.h"

namespace odu {

// The module's table; a ToolError naming where it looked when the module
// is missing, cannot be loaded or is of another build.
const fleet::Commands& FleetCommands();

// What a module's run ended with, as the rest of the tool reports it.
void RaiseOutcome(const fleet::Outcome& outcome);

}  // namespace odu
