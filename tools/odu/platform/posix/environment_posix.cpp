#include <cstdlib>

#include "environment.h"

namespace odu {

std::optional<std::string> GetVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

void SetVariable(const char* name, const std::string& value) {
  ::setenv(name, value.c_str(), 1);
}

}  // namespace odu
