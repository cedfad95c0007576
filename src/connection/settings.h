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

// A network target: "HOST", or "HOST:PORT" with a decimal port from 1 to
// 65535 that overrides `defaultPort`. False, with nothing set, for a target
// whose port is empty, not decimal or out of range.
bool SplitNetworkTarget(const std::string& target, uint16_t defaultPort,
                        std::string* host, uint16_t* port);

}  // namespace rv4410
