// The process environment, where the library's settings come from.
#pragma once

#include <optional>
#include <string>

namespace rv4410 {

// The variable's value; nothing when it is not set. An empty value is a
// value: a variable set to "" is set.
std::optional<std::string> EnvironmentValue(const char* name);

}  // namespace rv4410
