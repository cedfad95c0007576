#include <cstdlib>

#include "platform/environment.h"

namespace rv4410 {

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace rv4410
