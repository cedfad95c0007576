// The library's settings, read once when a connection is made and passed
// down; nothing below the connection reads them from anywhere.
#pragma once

#include <cstdint>
#include <string>

namespace rv4410 {

// Where settings come from (the process environment, or a test's table).
class SettingSource {
 public:
  virtual ~SettingSource() = default;
  // False, and *value untouched, when the name is not set; an empty value
  // is set.
  virtual bool Lookup(const char* name, std::string* value) const = 0;
};

// How the FTP upload makes its data connection (ODU_FTP_PASSIVE).
enum class FtpMode {
  // PORT first, as the unit's own client does; passive on the same control
  // connection when the server or a firewall refuses it.
  kActiveThenPassive,
  kActiveOnly,   // "0"
  kPassiveOnly,  // "1": EPSV, then PASV
};

struct Settings {
  uint16_t telnetPort = 23;
  uint16_t ftpPort = 21;
  FtpMode ftpMode = FtpMode::kActiveThenPassive;
  int timeoutMs = 3000;
  int connectTimeoutMs = 10000;
  int longTimeoutMs = 180000;
  // Fewer bytes a second than this over lowSpeedTimeMs end a call; far
  // below a 38400-baud line (3840 bytes a second). 0 turns it off.
  int lowSpeedLimit = 10;
  int lowSpeedTimeMs = 30000;
  std::string tracePath;
  uint16_t usbVendorId = 0x1209;
  std::string serialPort;
  std::string firmwarePassword = "mapleton";

  // Each value that is missing, malformed or out of range keeps its default.
  static Settings From(const SettingSource& source);
};

// A network target: "HOST", or "HOST:PORT" with a decimal port from 1 to
// 65535 that overrides `defaultPort`. False, with nothing set, for a target
// whose port is empty, not decimal or out of range.
bool SplitNetworkTarget(const std::string& target, uint16_t defaultPort,
                        std::string* host, uint16_t* port);

}  // namespace rv4410
