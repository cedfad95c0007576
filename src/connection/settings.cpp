#include "connection/settings.h"

#include <cstdlib>

namespace rv4410 {

namespace {

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// A malformed or out-of-range value keeps the default.
long NumberOr(const char* name, long fallback, long low, long high,
              int base = 10) {
  const char* text = Env(name);
  if (!text) return fallback;
  char* end = nullptr;
  long value = std::strtol(text, &end, base);
  if (end == text || *end != '\0' || value < low || value > high)
    return fallback;
  return value;
}

}  // namespace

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
  if (const char* v = Env("ODU_TRACE")) s.tracePath = v;
  s.usbVendorId = static_cast<uint16_t>(
      NumberOr("ODU_USB_VENDOR_ID", s.usbVendorId, 0, 0xFFFF, 16));
  if (const char* v = Env("ODU_SERIAL_PORT")) s.serialPort = v;
  if (const char* v = std::getenv("ODU_FIRMWARE_PASSWORD"))
    s.firmwarePassword = v;
  return s;
}

}  // namespace rv4410
