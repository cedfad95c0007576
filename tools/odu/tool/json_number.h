// A number out of a file the tool reads, checked against the field's type:
// the JSON library's own conversion wraps an integer that does not fit and
// leaves a value beyond the type's range undefined.
#pragma once

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>

#include "format.h"

namespace odu {

// object[key] as T: an integer field takes a whole number that fits, a
// floating-point field any number that rounds to one of its values (beyond
// its range only infinities).
// Json::exception when the key is missing, the value is no number, or T
// cannot hold it.
template <class T>
T JsonNumber(const Json& object, const char* key) {
  static_assert(std::is_floating_point_v<T> || sizeof(T) <= 4);
  const Json& value = object.at(key);
  if (!value.is_number())
    throw Json::type_error::create(
        302, std::string(key) + " is " + value.type_name() + ", not a number",
        &value);
  bool fits;
  if constexpr (std::is_floating_point_v<T>) {
    // The shortest text of the largest float (3.4028235e+38) lies above
    // it, yet rounds to it: a number fits up to half a step beyond.
    const double number = value.get<double>();
    constexpr T kMax = std::numeric_limits<T>::max();
    const double limit = static_cast<double>(kMax) +
                         (static_cast<double>(kMax) -
                          static_cast<double>(std::nextafter(kMax, T(0)))) /
                             2;
    fits = !std::isfinite(number) || std::fabs(number) < limit;
    if (fits && std::isfinite(number) && std::fabs(number) > kMax)
      return number > 0 ? kMax : -kMax;
  } else if (value.is_number_unsigned()) {
    fits = value.get<uint64_t>() <=
           static_cast<uint64_t>(std::numeric_limits<T>::max());
  } else {
    // Signed integers and whole numbers written with a fraction or exponent.
    const double number = value.get<double>();
    fits = number == std::trunc(number) &&
           number >= static_cast<double>(std::numeric_limits<T>::lowest()) &&
           number <= static_cast<double>(std::numeric_limits<T>::max());
  }
  if (!fits)
    throw Json::out_of_range::create(
        406, std::string(key) + " " + value.dump() + " is out of range",
        &value);
  return value.get<T>();
}

}  // namespace odu
