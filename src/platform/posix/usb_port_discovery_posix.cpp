/*
 * Searches the live /sys tree for the unit's tty, taking the vendor id from the caller while
 * product id and interface number are fixed.
 */
#include "platform/sysfs_discovery.h"
#include "platform/usb_port_discovery.h"
#include "platform/usb_unit.h"

namespace rv4410::platform {

Result FindUnitSerialPort(uint16_t vendorId, std::string* device) {
  return serial::FindUsbTty("/sys", vendorId, serial::kUnitUsbProductId,
                            serial::kUnitUsbInterface, device);
}

}  // namespace rv4410::platform
