// The tool's own process environment: where the library reads its settings
// and the tool its console password.
#pragma once

#include <optional>
#include <string>

namespace odu {

// Nothing when the variable is not set.
std::optional<std::string> GetVariable(const char* name);

// Seen by the library at the next connection.
void SetVariable(const char* name, const std::string& value);

}  // namespace odu
