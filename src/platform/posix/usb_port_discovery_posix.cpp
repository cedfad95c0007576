#include "connection/serial/sysfs_discovery.h"
#include "connection/serial/usb_unit.h"
#include "platform/usb_port_discovery.h"

namespace rv4410::platform {

Result FindUnitSerialPort(uint16_t vendorId, std::string* device) {
  return serial::FindUsbTty("/sys", vendorId, serial::kUnitUsbProductId,
                            serial::kUnitUsbInterface, device);
}

}  // namespace rv4410::platform
