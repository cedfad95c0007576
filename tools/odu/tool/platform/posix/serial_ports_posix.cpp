#include <filesystem>
#include <fstream>
#include <set>

#include "host_system.h"
#include "sysfs_ports.h"

namespace odu {

namespace fs = std::filesystem;

namespace {

std::string Attribute(const fs::path& dir, const char* name) {
  std::ifstream in(dir / name);
  std::string value;
  std::getline(in, value);
  return value;
}

}  // namespace

std::vector<SerialPortInfo> ListSerialPortsUnder(const std::string& sysRoot) {
  std::error_code ec;
  const fs::path ttys = fs::path(sysRoot) / "class" / "tty";
  std::set<std::string> names;  // sorted by name
  for (const fs::directory_entry& entry : fs::directory_iterator(ttys, ec))
    names.insert(entry.path().filename().string());
  std::vector<SerialPortInfo> ports;
  for (const std::string& name : names) {
    const fs::path tty = ttys / name;
    // Virtual terminals have no device; legacy 8250 ports that are only
    // placeholders sit on the platform bus.
    fs::path dir = fs::canonical(tty / "device", ec);
    if (ec) continue;
    const std::string bus =
        fs::canonical(dir / "subsystem", ec).filename().string();
    if (!ec && bus == "platform") continue;
    SerialPortInfo port;
    port.device = "/dev/" + name;
    // An ACM tty's device is the USB interface itself; a USB-serial
    // converter's is a port below it.
    for (int up = 0; up < 3 && dir.has_relative_path(); ++up) {
      if (fs::exists(dir / "bInterfaceNumber", ec)) {
        const fs::path usb = dir.parent_path();
        port.usbInterface = Attribute(dir, "bInterfaceNumber");
        port.usbId =
            Attribute(usb, "idVendor") + ":" + Attribute(usb, "idProduct");
        port.serialNumber = Attribute(usb, "serial");
        const std::string maker = Attribute(usb, "manufacturer");
        const std::string product = Attribute(usb, "product");
        port.description =
            maker + (maker.empty() || product.empty() ? "" : " ") + product;
        break;
      }
      dir = dir.parent_path();
    }
    ports.push_back(port);
  }
  return ports;
}

std::vector<SerialPortInfo> ListSerialPorts() {
  return ListSerialPortsUnder("/sys");
}

}  // namespace odu
