// How the unit's USB serial interface identifies itself.
#pragma once

#include <cstdint>

namespace rv4410::serial {

inline constexpr uint16_t kUnitUsbProductId = 0x0028;
// The unit's console is on interface 0 of its device.
inline constexpr int kUnitUsbInterface = 0;
// Device instance text in the registry's device identifiers.
inline constexpr char kUnitInstanceText[] = "0";

}  // namespace rv4410::serial
