// What the tool needs of the operating system beyond the terminal and the
// environment: one narrow list, implemented once per OS under platform/.
#pragma once

#include <string>
#include <vector>

namespace odu {

// Whether users other than the owner may read the file (false where the
// system has no such notion or the file cannot be examined).
bool OthersCanRead(const std::string& path);

// A serial port of this machine, with its USB identity where it has one.
struct SerialPortInfo {
  std::string device;
  std::string usbId;         // "1209:0028"; empty when not USB
  std::string usbInterface;  // USB interface number, "00"
  std::string serialNumber;
  std::string description;  // manufacturer and product, where known
};

std::vector<SerialPortInfo> ListSerialPorts();

}  // namespace odu
