/*
 * Lays environment values over the defaults of Settings, and splits a network target into host and
 * port. A number that is missing, malformed or out of range leaves its default in place, so
 * reading the settings reports no error.
 */
#include "connection/settings.h"

#include <cstdlib>
#include <optional>

#include "platform/environment.h"

namespace rv4410 {

namespace {

// Set and not empty.
std::optional<std::string> Env(const char* name) {
  std::optional<std::string> value = EnvironmentValue(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

// A malformed or out-of-range value keeps the default.
long NumberOr(const char* name, long fallback, long low, long high,
              int base = 10) {
  const std::optional<std::string> text = Env(name);
  if (!text) return fallback;
  char* end = nullptr;
  long value = std::strtol(text->c_str(), &end, base);
  // Text without digits, or with anything after them ("23x"), is refused; strtol clamps an
  // overflowing number to the limits of long, which the range check then catches.
  if (end == text->c_str() || *end != '\0' || value < low || value > high)
    return fallback;
  return value;
}

}  // namespace

bool SplitNetworkTarget(const std::string& target, uint16_t defaultPort,
                        std::string* host, uint16_t* port) {
  // The first colon splits, so "a:1:2" leaves "1:2" and fails at its second colon.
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
    // Checked at each digit so that a long number cannot overflow: "65536" fails at its last
    // digit, as 6553 * 10 + 6.
    if (value > 65535) return false;
  }
  if (value < 1) return false;
  *host = target.substr(0, colon);
  *port = static_cast<uint16_t>(value);
  return true;
}

Settings Settings::FromEnvironment() {
  Settings s;
  s.telnetPort = static_cast<uint16_t>(
      NumberOr("ODU_TELNET_PORT", s.telnetPort, 1, 65535));
  s.ftpPort =
      static_cast<uint16_t>(NumberOr("ODU_FTP_PORT", s.ftpPort, 1, 65535));
  s.timeoutMs =
      static_cast<int>(NumberOr("ODU_TIMEOUT_MS", s.timeoutMs, 1, 86400000));
  s.connectTimeoutMs = static_cast<int>(
      NumberOr("ODU_CONNECT_TIMEOUT_MS", s.connectTimeoutMs, 1, 86400000));
  s.longTimeoutMs = static_cast<int>(
      NumberOr("ODU_LONG_TIMEOUT_MS", s.longTimeoutMs, 1, 86400000));
  if (auto v = Env("ODU_TRACE")) s.tracePath = *v;
  // Parsed as hexadecimal, with or without "0x": "1209" means 0x1209.
  s.usbVendorId = static_cast<uint16_t>(
      NumberOr("ODU_USB_VENDOR_ID", s.usbVendorId, 0, 0xFFFF, 16));
  if (auto v = Env("ODU_SERIAL_PORT")) s.serialPort = *v;
  // Bypasses Env, so a value that is set but empty replaces the default too.
  if (auto v = EnvironmentValue("ODU_FIRMWARE_PASSWORD"))
    s.firmwarePassword = *v;
  return s;
}

}  // namespace rv4410
