// The registry procedures that find the unit's serial port, against a fake
// registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace rv4410 {
namespace {

using serial::RegistryKey;

// Keys by path below HKEY_LOCAL_MACHINE; key paths and value names ignore
// case and trailing backslashes, as the registry's do.
class FakeRegistry : public serial::Registry {
 public:
  using Values = std::map<std::string, std::string>;

  explicit FakeRegistry(std::map<std::string, Values> keys) {
    for (auto& [path, values] : keys) {
      Values lowered;
      for (auto& [name, value] : values) lowered[Lower(name)] = value;
      keys_[Normal(path)] = lowered;
    }
  }

  bool OpenKey(RegistryKey parent, const std::string& path,
               RegistryKey* key) override {
    std::string full = Normal(parent == serial::kLocalMachine
                                  ? path
                                  : open_.at(parent) + "\\" + path);
    bool exists = std::any_of(keys_.begin(), keys_.end(), [&](const auto& k) {
      return k.first == full || k.first.rfind(full + "\\", 0) == 0;
    });
    if (!exists) return false;
    *key = next_++;
    open_[*key] = full;
    return true;
  }

  Result QueryValue(RegistryKey key, const std::string& name, char* buffer,
                    uint32_t* size) override {
    auto k = keys_.find(open_.at(key));
    if (k == keys_.end()) return err::kFileNotFound;
    auto v = k->second.find(Lower(name));
    if (v == k->second.end()) return err::kFileNotFound;
    const uint32_t needed = static_cast<uint32_t>(v->second.size() + 1);
    if (needed > *size) {
      *size = needed;
      return 234;  // ERROR_MORE_DATA
    }
    std::copy(v->second.begin(), v->second.end(), buffer);
    buffer[v->second.size()] = '\0';
    *size = needed;
    return 0;
  }

  void CloseKey(RegistryKey key) override { open_.erase(key); }

  size_t openKeys() const { return open_.size(); }

 private:
  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(c));
    return s;
  }
  static std::string Normal(std::string path) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return Lower(path);
  }

  std::map<std::string, Values> keys_;
  std::map<RegistryKey, std::string> open_;
  RegistryKey next_ = 1;
};

constexpr uint32_t kWindowsXp = 0x0A280105;   // 5.1, build 2600
constexpr uint32_t kWindows7 = 0x1DB10106;    // 6.1, build 7601
constexpr uint32_t kWindows10 = 0x4A65000A;   // 10.0, build 19045
constexpr uint32_t kWindows98 = 0xC0000A04;   // 4.10, 95 family
constexpr uint32_t kWindowsNt4 = 0x05650004;  // 4.0, NT family
constexpr uint32_t kWin32s = 0x80000003;

const char kUsbKey[] =
    "SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_1209&Pid_0028&Mi_00\\0_00\\"
    "Device Parameters";
const char kDeviceId[] = "USB\\VID_1209&PID_0028&MI_00\\0_00";

std::string DriverKey(int n) {
  char path[32];
  std::snprintf(path, sizeof path, "Enum\\SLABCR\\guid\\%04d", n);
  return path;
}

struct RegistryCase {
  const char* name;
  uint32_t version;
  std::map<std::string, FakeRegistry::Values> keys;
  Result result;
  std::string port;
};

TEST(RegistryDiscovery, FindsThePortOfTheUnitsInterface) {
  const FakeRegistry::Values unit = {{"CRLowerDeviceID", kDeviceId},
                                     {"Portname", "COM3"}};
  const RegistryCase cases[] = {
      {"usb: port",
       kWindowsXp,
       {{kUsbKey, {{"PortName", "COM7"}}}},
       0,
       "\\\\.\\COM7"},
      {"usb: two digits",
       kWindowsXp,
       {{kUsbKey, {{"PortName", "COM12"}}}},
       0,
       "\\\\.\\COM12"},
      {"usb: every NT from 5 on",
       kWindows7,
       {{kUsbKey, {{"PortName", "COM4"}}}},
       0,
       "\\\\.\\COM4"},
      {"usb: Windows 10",
       kWindows10,
       {{kUsbKey, {{"PortName", "COM5"}}}},
       0,
       "\\\\.\\COM5"},
      {"usb: other vendor",
       kWindowsXp,
       {{"SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_1234&Pid_0028&Mi_00\\0_00\\"
         "Device Parameters",
         {{"PortName", "COM7"}}}},
       err::kSerialNoDevice,
       ""},
      {"usb: other interface",
       kWindowsXp,
       {{"SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_1209&Pid_0028&Mi_01\\0_00\\"
         "Device Parameters",
         {{"PortName", "COM7"}}}},
       err::kSerialNoDevice,
       ""},
      {"usb: no PortName",
       kWindowsXp,
       {{kUsbKey, {{"Other", "COM7"}}}},
       err::kSerialNoDevice,
       ""},
      {"usb: port 0",
       kWindowsXp,
       {{kUsbKey, {{"PortName", "COM0"}}}},
       err::kSerialNoDevice,
       ""},
      {"usb: too short for a number",
       kWindowsXp,
       {{kUsbKey, {{"PortName", "CO"}}}},
       err::kSerialNoDevice,
       ""},
      {"usb: number beyond 16 bits",
       kWindowsXp,
       {{kUsbKey, {{"PortName", "COM70000"}}}},
       err::kSerialNoDevice,
       ""},

      {"driver: key 0000",
       kWindows98,
       {{DriverKey(0), unit}},
       0,
       "\\\\.\\COM3"},
      {"driver: last match wins",
       kWindows98,
       {{DriverKey(0), unit},
        {DriverKey(1), {{"CRLowerDeviceID", kDeviceId}, {"Portname", "COM9"}}}},
       0,
       "\\\\.\\COM9"},
      {"driver: a last match without a port number finds none",
       kWindows98,
       {{DriverKey(0), unit},
        {DriverKey(1), {{"CRLowerDeviceID", kDeviceId}, {"Portname", "COM"}}}},
       err::kSerialNoDevice,
       ""},
      {"driver: other device first",
       kWindows98,
       {{DriverKey(0),
         {{"CRLowerDeviceID", "USB\\VID_1234&PID_0001&MI_00\\0_00"},
          {"Portname", "COM1"}}},
        {DriverKey(1), unit}},
       0,
       "\\\\.\\COM3"},
      {"driver: scan ends at the first missing key",
       kWindows98,
       {{DriverKey(0), unit},
        {DriverKey(2), {{"CRLowerDeviceID", kDeviceId}, {"Portname", "COM9"}}}},
       0,
       "\\\\.\\COM3"},
      {"driver: no key 0000",
       kWindows98,
       {{DriverKey(1), unit}},
       err::kSerialNoDevice,
       ""},
      {"driver: case is significant",
       kWindows98,
       {{DriverKey(0),
         {{"CRLowerDeviceID", "usb\\vid_1209&pid_0028&mi_00\\0_00"},
          {"Portname", "COM3"}}}},
       err::kSerialNoDevice,
       ""},
      {"driver: value too long is passed over",
       kWindows98,
       {{DriverKey(0),
         {{"CRLowerDeviceID", std::string(300, 'U')}, {"Portname", "COM1"}}},
        {DriverKey(1), unit}},
       0,
       "\\\\.\\COM3"},
      {"driver: unreadable value is passed over",
       kWindows98,
       {{DriverKey(0), {{"Portname", "COM1"}}}, {DriverKey(1), unit}},
       0,
       "\\\\.\\COM3"},

      {"NT 4 has neither",
       kWindowsNt4,
       {{kUsbKey, {{"PortName", "COM7"}}}},
       err::kSerialNoDevice,
       ""},
      {"Win32s has neither",
       kWin32s,
       {{DriverKey(0), unit}},
       err::kSerialNoDevice,
       ""},
  };
  for (const RegistryCase& c : cases) {
    FakeRegistry registry(c.keys);
    std::string port;
    EXPECT_EQ(
        serial::FindPortInRegistry(registry, c.version, 0x1209, 0x0028, &port),
        c.result)
        << c.name;
    EXPECT_EQ(port, c.port) << c.name;
    EXPECT_EQ(registry.openKeys(), 0u) << c.name << ": a key left open";
  }
}

}  // namespace
}  // namespace rv4410
