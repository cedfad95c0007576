// The JSON forms of format.h: only this file of it needs the JSON library.
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "format.h"
#include "rv4410.h"

namespace odu {

Json TimeJson(int32_t t) {
  if (t == ODU_TIME_INVALID) return nullptr;
  return FormatIsoTime(t);
}

Json FloatJson(float value) {
  if (!std::isfinite(value)) return nullptr;
  // Through the single's shortest text, so the JSON shows 40.329697 rather
  // than the double nearest to the single. For a few singles (7.038531e-26)
  // the double nearest to that text rounds to a neighbour; they keep their
  // exact double, so that a reader gets the same single back.
  const double shortest = std::stod(FormatFloat(value));
  const float back = static_cast<float>(shortest);
  if (std::memcmp(&back, &value, sizeof value) == 0) return shortest;
  return static_cast<double>(value);
}

std::string DumpJson(const Json& value, bool pretty) {
  return value.dump(pretty ? 2 : -1, ' ', false,
                    Json::error_handler_t::replace);
}

}  // namespace odu
