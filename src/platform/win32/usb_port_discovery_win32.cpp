/*
 * Finds the unit's port by searching this machine's registry, handing the search the GetVersion
 * value, the vendor and the unit's product id.
 */
#include <windows.h>

#include "platform/registry.h"
#include "platform/usb_port_discovery.h"
#include "platform/usb_unit.h"
#include "platform/win32/registry_win32.h"

namespace rv4410::platform {

Result FindUnitSerialPort(uint16_t vendorId, std::string* device) {
  Win32Registry registry;
  return serial::FindPortInRegistry(registry, GetVersion(), vendorId,
                                    serial::kUnitUsbProductId, device);
}

}  // namespace rv4410::platform
