// Serial ports as sysfs shows them, under any root so that a test can lay
// out a tree of its own.
#pragma once

#include <string>
#include <vector>

#include "host_system.h"

namespace odu {

std::vector<SerialPortInfo> ListSerialPortsUnder(const std::string& sysRoot);

}  // namespace odu
