#include "platform/registry.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/text.h"
#include "platform/usb_unit.h"

namespace rv4410::serial {

namespace {

// Closes every key it opened when it goes out of scope.
class KeyChain {
 public:
  explicit KeyChain(Registry& registry) : registry_(registry) {}
  ~KeyChain() {
    for (int i = count_ - 1; i >= 0; --i) registry_.CloseKey(keys_[i]);
  }
  KeyChain(const KeyChain&) = delete;
  KeyChain& operator=(const KeyChain&) = delete;

  // Opens path under the last key opened (the local machine at first).
  bool Open(const std::string& path) {
    if (count_ == kMaxKeys) return false;
    RegistryKey parent = count_ ? keys_[count_ - 1] : kLocalMachine;
    RegistryKey key = 0;
    if (!registry_.OpenKey(parent, path, &key)) return false;
    keys_[count_++] = key;
    return true;
  }
  RegistryKey last() const { return keys_[count_ - 1]; }

 private:
  static constexpr int kMaxKeys = 3;
  Registry& registry_;
  RegistryKey keys_[kMaxKeys] = {};
  int count_ = 0;
};

// The value as text: up to its first NUL, or all of it when it has none.
bool ReadText(Registry& registry, RegistryKey key, const char* name,
              std::string* text) {
  char buffer[kRegistryValueBuffer];
  uint32_t size = sizeof buffer;
  if (registry.QueryValue(key, name, buffer, &size) != 0) return false;
  if (size > sizeof buffer) size = sizeof buffer;
  const void* nul = std::memchr(buffer, '\0', size);
  text->assign(buffer, nul ? static_cast<const char*>(nul) - buffer : size);
  return true;
}

// The number after "COM" as atoi reads it; 0 when the value is too short to
// hold one or the number does not fit the port number's 16 signed bits.
int PortNumber(const std::string& portName) {
  if (portName.size() < 3) return 0;
  int32_t n = ParseDecimal(portName.c_str() + 3);
  return n > 0 && n <= 32767 ? n : 0;
}

std::string DeviceName(int port) { return "\\\\.\\COM" + std::to_string(port); }

std::string InstanceText(bool upper) {
  std::string text = kUnitInstanceText;
  for (char& c : text) {
    if (c == ' ') c = '_';
    if (upper)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

}  // namespace

Result FindPortByUsbEnumeration(Registry& registry, uint16_t vendorId,
                                uint16_t productId, std::string* portName) {
  char path[128];
  std::snprintf(path, sizeof path,
                "Vid_%04x&Pid_%04x&Mi_00\\%s_00\\Device Parameters\\", vendorId,
                productId, InstanceText(false).c_str());
  KeyChain keys(registry);
  if (!keys.Open("SYSTEM\\CurrentControlSet\\") || !keys.Open("Enum\\USB\\") ||
      !keys.Open(path))
    return err::kSerialNoDevice;
  std::string value;
  if (!ReadText(registry, keys.last(), "PortName", &value))
    return err::kSerialNoDevice;
  int port = PortNumber(value);
  if (port <= 0) return err::kSerialNoDevice;
  *portName = DeviceName(port);
  return 0;
}

Result FindPortByDriverEnumeration(Registry& registry, uint16_t vendorId,
                                   uint16_t productId, std::string* portName) {
  char deviceId[128];
  std::snprintf(deviceId, sizeof deviceId,
                "USB\\VID_%04X&PID_%04X&MI_00\\%s_00", vendorId, productId,
                InstanceText(true).c_str());
  int port = 0;
  // No driver keeps this many keys; the bound only stops a registry that
  // answers every name from holding the scan.
  for (int n = 0; n < 100000; ++n) {
    char path[64];
    std::snprintf(path, sizeof path, "Enum\\SLABCR\\guid\\%.4d", n);
    KeyChain keys(registry);
    if (!keys.Open(path)) break;
    std::string id, value;
    if (!ReadText(registry, keys.last(), "CRLowerDeviceID", &id)) continue;
    if (id != deviceId) continue;
    if (!ReadText(registry, keys.last(), "Portname", &value)) continue;
    // The last match decides even when its number is no port: an earlier
    // key may name a port that now belongs to another device.
    port = PortNumber(value);
  }
  if (port <= 0) return err::kSerialNoDevice;
  *portName = DeviceName(port);
  return 0;
}

Result FindPortInRegistry(Registry& registry, uint32_t version,
                          uint16_t vendorId, uint16_t productId,
                          std::string* portName) {
  const bool ntFamily = (version & 0x80000000u) == 0;
  const uint32_t major = version & 0xFFu;
  if (ntFamily && major >= 5)
    return FindPortByUsbEnumeration(registry, vendorId, productId, portName);
  if ((version & 0x8000000Fu) == 0x80000004u)
    return FindPortByDriverEnumeration(registry, vendorId, productId, portName);
  return err::kSerialNoDevice;
}

}  // namespace rv4410::serial
