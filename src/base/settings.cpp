#include "base/settings.h"

#include <cstdlib>

namespace rv4410 {

namespace {

class Reader {
 public:
  explicit Reader(const SettingSource& source) : source_(source) {}

  // Null for a name that is unset or empty.
  const char* Text(const char* name) {
    // The pointer returned below points into value_, so it is good only until the next Text call
    // on this Reader.
    if (!source_.Lookup(name, &value_) || value_.empty()) return nullptr;
    return value_.c_str();
  }

  long Number(const char* name, long fallback, long low, long high,
              int base = 10) {
    const char* text = Text(name);
    if (!text) return fallback;
    char* end = nullptr;
    long value = std::strtol(text, &end, base);
    // No digits, trailing characters or a value outside the range give the fallback: "80x" and
    // "70000" both leave the Telnet port at 23. On overflow strtol returns a limit of long, which
    // lies outside the ranges used below.
    if (end == text || *end != '\0' || value < low || value > high)
      return fallback;
    return value;
  }

  void TextInto(const char* name, std::string* into) {
    if (const char* v = Text(name)) *into = v;
  }

 private:
  const SettingSource& source_;
  std::string value_;
};

}  // namespace

Settings Settings::From(const SettingSource& source) {
  Settings s;
  Reader read(source);
  s.telnetPort = static_cast<uint16_t>(
      read.Number("ODU_TELNET_PORT", s.telnetPort, 1, 65535));
  s.ftpPort =
      static_cast<uint16_t>(read.Number("ODU_FTP_PORT", s.ftpPort, 1, 65535));
  switch (read.Number("ODU_FTP_PASSIVE", -1, 0, 1)) {
    case 0:
      s.ftpMode = FtpMode::kActiveOnly;
      break;
    case 1:
      s.ftpMode = FtpMode::kPassiveOnly;
      break;
    default:
      break;
  }
  s.timeoutMs =
      static_cast<int>(read.Number("ODU_TIMEOUT_MS", s.timeoutMs, 1, 86400000));
  s.connectTimeoutMs = static_cast<int>(
      read.Number("ODU_CONNECT_TIMEOUT_MS", s.connectTimeoutMs, 1, 86400000));
  s.longTimeoutMs = static_cast<int>(
      read.Number("ODU_LONG_TIMEOUT_MS", s.longTimeoutMs, 1, 86400000));
  s.lowSpeedLimit = static_cast<int>(
      read.Number("ODU_LOW_SPEED_LIMIT", s.lowSpeedLimit, 0, 100000000));
  s.lowSpeedTimeMs = static_cast<int>(
      read.Number("ODU_LOW_SPEED_TIME_MS", s.lowSpeedTimeMs, 1, 86400000));
  read.TextInto("ODU_TRACE", &s.tracePath);
  s.usbVendorId = static_cast<uint16_t>(
      read.Number("ODU_USB_VENDOR_ID", s.usbVendorId, 0, 0xFFFF, 16));
  read.TextInto("ODU_SERIAL_PORT", &s.serialPort);
  // Empty means unset here as for every other setting: the account has
  // its documented password, and an empty one cannot log in to it.
  read.TextInto("ODU_FIRMWARE_PASSWORD", &s.firmwarePassword);
  return s;
}

bool SplitNetworkTarget(const std::string& target, uint16_t defaultPort,
                        std::string* host, uint16_t* port) {
  const size_t colon = target.find(':');
  if (colon == std::string::npos) {
    *host = target;
    *port = defaultPort;
    return true;
  }
  const std::string digits = target.substr(colon + 1);
  if (digits.empty()) return false;
  long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    // Tested after each digit, so value stays below 655360 however long the digit string is.
    if (value > 65535) return false;
  }
  if (value < 1) return false;
  *host = target.substr(0, colon);
  *port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace rv4410
