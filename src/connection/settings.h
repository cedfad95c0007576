// Settings from the environment, read when a connection is made.
#pragma once

#include <cstdint>
#include <string>

namespace rv4410 {

struct Settings {
  uint16_t telnetPort = 23;
  uint16_t ftpPort = 21;
  int timeoutMs = 3000;
  int connectTimeoutMs = 10000;
  int longTimeoutMs = 180000;
  std::string tracePath;
  uint16_t usbVendorId = 0x1209;
  std::string serialPort;
  std::string firmwarePassword = "mapleton";

  static Settings FromEnvironment();
};

}  // namespace rv4410
