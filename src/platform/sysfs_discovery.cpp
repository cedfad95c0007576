#include "platform/sysfs_discovery.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace rv4410::serial {

namespace fs = std::filesystem;

namespace {

// A sysfs attribute holding one hex number ("1209\n"); -1 when it is
// missing or holds something else.
long ReadHexAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string text;
  if (!(in >> text) || text.size() > 8) return -1;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 16);
  return *end == '\0' && value >= 0 ? value : -1;
}

bool IsUnitInterface(const fs::path& interfaceDir, uint16_t vendorId,
                     uint16_t productId, int interfaceNumber) {
  if (ReadHexAttribute(interfaceDir / "bInterfaceNumber") != interfaceNumber)
    return false;
  const fs::path usbDevice = interfaceDir.parent_path();
  return ReadHexAttribute(usbDevice / "idVendor") == vendorId &&
         ReadHexAttribute(usbDevice / "idProduct") == productId;
}

}  // namespace

Result FindUsbTty(const std::string& sysRoot, uint16_t vendorId,
                  uint16_t productId, int interfaceNumber,
                  std::string* device) {
  std::error_code ec;
  std::vector<std::string> names;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(fs::path(sysRoot) / "class" / "tty", ec))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());

  for (const std::string& name : names) {
    // Virtual terminals have no device link.
    fs::path dir = fs::canonical(
        fs::path(sysRoot) / "class" / "tty" / name / "device", ec);
    if (ec) continue;
    // An ACM tty's device is the USB interface itself; a USB-serial
    // converter's is a port below it.
    for (int up = 0; up < 3 && dir.has_relative_path(); ++up) {
      if (fs::exists(dir / "bInterfaceNumber", ec)) {
        if (IsUnitInterface(dir, vendorId, productId, interfaceNumber)) {
          *device = "/dev/" + name;
          return 0;
        }
        break;
      }
      dir = dir.parent_path();
    }
  }
  return err::kSerialNoDevice;
}

}  // namespace rv4410::serial
