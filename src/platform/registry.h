// Finding the unit's serial port in the Windows registry. The procedures
// reach the registry only through Registry, so they run anywhere.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

namespace rv4410::serial {

// An open registry key; kLocalMachine stands for HKEY_LOCAL_MACHINE.
using RegistryKey = uintptr_t;
inline constexpr RegistryKey kLocalMachine = 0;

class Registry {
 public:
  virtual ~Registry() = default;
  // Opens a subkey for reading. False when it does not open.
  virtual bool OpenKey(RegistryKey parent, const std::string& path,
                       RegistryKey* key) = 0;
  // Reads a value into buffer; *size is the buffer's size on entry and the
  // bytes stored on success. 234 (ERROR_MORE_DATA) when it does not fit,
  // another system error number when it cannot be read.
  virtual Result QueryValue(RegistryKey key, const std::string& name,
                            char* buffer, uint32_t* size) = 0;
  virtual void CloseKey(RegistryKey key) = 0;
};

// Size of the buffer each value is read into; a longer value is passed over.
inline constexpr uint32_t kRegistryValueBuffer = 255;

// "\\.\COM<n>" from the port found under
// SYSTEM\CurrentControlSet\Enum\USB for the unit's interface 0.
Result FindPortByUsbEnumeration(Registry& registry, uint16_t vendorId,
                                uint16_t productId, std::string* portName);
// The same from the serial driver's Enum\SLABCR\guid\NNNN keys: the scan
// ends at the first key that does not open, the last match wins.
Result FindPortByDriverEnumeration(Registry& registry, uint16_t vendorId,
                                   uint16_t productId, std::string* portName);
// Picks the procedure by GetVersion's value: the USB enumeration for the NT
// family from major version 5 on, the driver enumeration for the 95 family
// (0x80000004), 1118 otherwise and whenever no port is found.
Result FindPortInRegistry(Registry& registry, uint32_t version,
                          uint16_t vendorId, uint16_t productId,
                          std::string* portName);

}  // namespace rv4410::serial
