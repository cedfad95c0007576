// `odu ports`: this machine's serial ports, marking those with the unit's
// USB identity.
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>

#include "command_runs.h"
#include "command_support.h"
#include "host_system.h"

namespace odu {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for a negative char other than EOF,
// which a byte above 127 can be.
std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The unit's console: the vendor of ODU_USB_VENDOR_ID, its product and
// interface 00, as the library looks for it.
bool IsUnit(const SerialPortInfo& port) {
  const char* vendor = std::getenv("ODU_USB_VENDOR_ID");
  // An unset or empty variable falls back to 1209. The next line pads a short id with zeros on the
  // left, so "4D8" ends as "04d8:0028", the four-digit form compared below.
  std::string id = Lower(vendor && *vendor ? vendor : "1209");
  id = std::string(id.size() < 4 ? 4 - id.size() : 0, '0') + id + ":0028";
  // A port with a matching id but no interface number is accepted. The empty test must come first,
  // since std::stoi throws on an empty string.
  return Lower(port.usbId) == id &&
         (port.usbInterface.empty() || std::stoi(port.usbInterface) == 0);
}

}  // namespace

void RunPorts(const GlobalOptions& g) {
  const std::vector<SerialPortInfo> ports = ListSerialPorts();
  if (g.json) {
    Json all = Json::array();
    for (const SerialPortInfo& p : ports) {
      // JSON gives a missing value as null, where the table below uses a dash.
      auto orNull = [](const std::string& s) {
        return s.empty() ? Json(nullptr) : Json(s);
      };
      all.push_back({{"device", p.device},
                     {"usbId", orNull(p.usbId)},
                     {"interface", orNull(p.usbInterface)},
                     {"serialNumber", orNull(p.serialNumber)},
                     {"description", orNull(p.description)},
                     {"unit", IsUnit(p)}});
    }
    PrintJson(g, all);
    return;
  }
  std::vector<std::vector<std::string>> rows;
  for (const SerialPortInfo& p : ports) {
    auto dash = [](const std::string& s) { return s.empty() ? "-" : s; };
    rows.push_back({p.device, dash(p.usbId), dash(p.usbInterface),
                    dash(p.serialNumber), IsUnit(p) ? "yes" : "",
                    p.description});
  }
  PrintTable(std::cout,
             {"device", "usb id", "interface", "serial", "unit", "description"},
             rows);
}

}  // namespace odu
