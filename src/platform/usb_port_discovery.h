// The device name of the unit's USB serial port, from the operating
// system's own records of its USB devices.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

namespace rv4410::platform {

// 1118 when no port of the unit (vendorId, product 0x0028, interface 0) is
// found.
Result FindUnitSerialPort(uint16_t vendorId, std::string* device);

class PortFinder {
 public:
  virtual ~PortFinder() = default;
  // As FindUnitSerialPort.
  virtual Result FindUnitSerialPort(uint16_t vendorId, std::string* device) = 0;
};

PortFinder& SystemPortFinder();

}  // namespace rv4410::platform
