// Finding the unit's tty in a Linux sysfs tree (root "/sys" on a live
// system; tests build their own).
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

namespace rv4410::serial {

// "/dev/<name>" of the tty under root/class/tty whose USB interface has the
// given number and whose device has the vendor and product ids; the first
// by name when several do. 1118 when none does.
Result FindUsbTty(const std::string& sysRoot, uint16_t vendorId,
                  uint16_t productId, int interfaceNumber, std::string* device);

}  // namespace rv4410::serial
