// Serial ports from the Ports device class: each device's PortName, and its
// USB identity parsed from the hardware and instance ids
// (USB\VID_1209&PID_0028&MI_00, USB\VID_1209&PID_0028\SERIAL).
#include <windows.h>
// windows.h first: setupapi.h needs its types.
#include <devguid.h>
#include <setupapi.h>

#include <cctype>
#include <string>

#include "host_system.h"

namespace odu {

namespace {

// Gives up to `length` characters after the first `key`, in lower case, or "" when the key is
// absent. The search runs on an upper-cased copy, so the key itself must be upper case; positions
// match because the copy has the same length. After("USB\VID_1209&PID_0028", "PID_", 4) gives
// "0028".
std::string After(const std::string& text, const std::string& key,
                  size_t length) {
  std::string upper = text;
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const size_t at = upper.find(key);
  if (at == std::string::npos) return "";
  std::string value = text.substr(at + key.size(), length);
  for (char& c : value)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return value;
}

std::string Property(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD which) {
  // Zeroed, with the last byte kept from the call, so the text is terminated whatever the registry
  // holds. A hardware id is a list of strings; returning the buffer as a C string keeps the first.
  char buffer[1024] = {};
  if (!SetupDiGetDeviceRegistryPropertyA(set, device, which, nullptr,
                                         reinterpret_cast<BYTE*>(buffer),
                                         sizeof buffer - 1, nullptr))
    return "";
  return buffer;
}

}  // namespace

std::vector<SerialPortInfo> ListSerialPorts() {
  std::vector<SerialPortInfo> ports;
  HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr,
                                      DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return ports;
  SP_DEVINFO_DATA device{};
  // SetupAPI refuses the structure unless its size is set first.
  device.cbSize = sizeof device;
  // The enumeration ends when the call fails past the last device.
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
    HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0,
                                    DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) continue;
    char name[256] = {};
    DWORD size = sizeof name - 1;
    DWORD type = 0;
    const bool named = RegQueryValueExA(key, "PortName", nullptr, &type,
                                        reinterpret_cast<BYTE*>(name),
                                        &size) == ERROR_SUCCESS &&
                       type == REG_SZ;
    RegCloseKey(key);
    // The Ports class covers parallel ports too; only names that begin with COM are listed.
    if (!named || std::string(name).rfind("COM", 0) != 0) continue;
    SerialPortInfo port;
    port.device = name;
    const std::string hardware = Property(set, &device, SPDRP_HARDWAREID);
    const std::string vendor = After(hardware, "VID_", 4);
    const std::string product = After(hardware, "PID_", 4);
    // Without both ids the port is still listed, with its USB fields left empty.
    if (!vendor.empty() && !product.empty()) {
      port.usbId = vendor + ":" + product;
      // Only an interface of a composite device has MI_ in its id, so this may stay empty.
      port.usbInterface = After(hardware, "MI_", 2);
      char instance[512] = {};
      if (SetupDiGetDeviceInstanceIdA(set, &device, instance,
                                      sizeof instance - 1, nullptr)) {
        const std::string id = instance;
        // The serial number is what follows the last backslash.
        const size_t slash = id.rfind('\\');
        // A composite device's interfaces carry a generated id ("6&...")
        // rather than the serial number.
        if (slash != std::string::npos &&
            id.find('&', slash) == std::string::npos)
          port.serialNumber = id.substr(slash + 1);
      }
    }
    port.description = Property(set, &device, SPDRP_FRIENDLYNAME);
    ports.push_back(port);
  }
  SetupDiDestroyDeviceInfoList(set);
  return ports;
}

}  // namespace odu
