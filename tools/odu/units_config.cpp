#include "units_config.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "failure.h"

namespace odu {

namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

std::string ExpandHome(const std::string& path) {
  if (path.rfind("~/", 0) == 0) return HomeFolder() + path.substr(1);
  return path;
}

UnitConfig ReadUnit(const std::string& where, const std::string& name,
                    const toml::table& table) {
  UnitConfig unit;
  unit.name = name;
  const std::optional<std::string> host = table["host"].value<std::string>();
  const std::optional<bool> usb = table["usb"].value<bool>();
  if (table.contains("host") && !host)
    throw UsageError(where + ": host must be a text");
  if (table.contains("usb") && !usb)
    throw UsageError(where + ": usb must be true or false");
  unit.host = host.value_or("");
  unit.usb = usb.value_or(false);
  if (unit.usb == !unit.host.empty())
    throw UsageError(where + ": give exactly one of host and usb = true");
  unit.serialPort = table["serial_port"].value_or(std::string());
  unit.passwordFile =
      ExpandHome(table["password_file"].value_or(std::string()));
  if (table.contains("timeout_ms")) {
    const std::optional<int64_t> ms = table["timeout_ms"].value<int64_t>();
    if (!ms || *ms < 1 || *ms > 86400000)
      throw UsageError(where + ": timeout_ms must be 1 to 86400000");
    unit.timeoutMs = static_cast<uint32_t>(*ms);
  }
  return unit;
}

}  // namespace

std::string DefaultUnitsConfigPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string base =
      xdg && *xdg ? std::string(xdg) : HomeFolder() + "/.config";
  return base + "/odu/units.toml";
}

std::vector<UnitConfig> ReadUnitsConfig(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError("cannot read the units file " + path);
  std::stringstream text;
  text << in.rdbuf();
  toml::table root;
  try {
    root = toml::parse(text.str(), path);
  } catch (const toml::parse_error& e) {
    std::ostringstream why;
    why << path << " is not TOML: " << e.description() << " (line "
        << e.source().begin.line << ")";
    throw UsageError(why.str());
  }
  std::vector<UnitConfig> units;
  const toml::table* tables = root["units"].as_table();
  if (!tables) return units;
  // toml++ keeps keys sorted; file order comes from each table's position.
  std::vector<std::pair<toml::source_position, UnitConfig>> found;
  for (const auto& [key, node] : *tables) {
    const std::string name(key.str());
    const std::string where = path + ": unit " + name;
    const toml::table* table = node.as_table();
    if (!table) throw UsageError(where + " is not a table");
    found.emplace_back(node.source().begin, ReadUnit(where, name, *table));
  }
  std::stable_sort(
      found.begin(), found.end(),
      [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [position, unit] : found) units.push_back(std::move(unit));
  return units;
}

}  // namespace odu
