// `odu units`: the named units of the units file.
#include <iostream>
#include <nlohmann/json.hpp>

#include "command_runs.h"
#include "command_support.h"
#include "units_config.h"

namespace odu {

void RunUnits(const GlobalOptions& g) {
  const std::string path =
      g.configPath.empty() ? DefaultUnitsConfigPath() : g.configPath;
  const std::vector<UnitConfig> units = ReadUnitsConfig(path);
  if (g.json) {
    Json all = Json::array();
    for (const UnitConfig& u : units) {
      Json j = {{"name", u.name}, {"usb", u.usb}};
      j["host"] = u.usb ? Json(nullptr) : Json(u.host);
      j["serialPort"] =
          u.serialPort.empty() ? Json(nullptr) : Json(u.serialPort);
      j["passwordFile"] =
          u.passwordFile.empty() ? Json(nullptr) : Json(u.passwordFile);
      j["timeoutMs"] = u.timeoutMs ? Json(*u.timeoutMs) : Json(nullptr);
      all.push_back(j);
    }
    PrintJson(g, all);
    return;
  }
  std::vector<std::vector<std::string>> rows;
  for (const UnitConfig& u : units)
    rows.push_back(
        {u.name,
         u.usb ? "usb" + (u.serialPort.empty() ? "" : " " + u.serialPort)
               : u.host,
         u.passwordFile.empty() ? "-" : u.passwordFile,
         u.timeoutMs ? std::to_string(*u.timeoutMs) : "-"});
  PrintTable(std::cout, {"name", "unit", "password file", "timeout ms"}, rows);
}

}  // namespace odu
