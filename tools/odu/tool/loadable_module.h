// A library of the tool's own, loaded while it runs.
#pragma once

#include <string>
#include <vector>

namespace odu {

// The folder of the running program; "" when it cannot be told.
std::string ProgramFolder();

// The symbol `name` of the first of `paths` that loads; null, with the
// loader's reason in `error`, when none does. The library stays loaded.
void* LoadModuleEntry(const std::vector<std::string>& paths, const char* name,
                      std::string* error);

}  // namespace odu
