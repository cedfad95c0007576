#include "units_config.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "failure.h"

namespace odu {

namespace {

// Only a leading "~/" is replaced: with HOME=/home/a, "~/pw" becomes "/home/a/pw", as substr(1)
// keeps the slash. Without a home directory the path comes back unchanged, tilde included.
std::string HomeExpanded(const std::string& path) {
  if (path.rfind("~/", 0) != 0) return path;
  const char* home = std::getenv("HOME");
  if (!home || !*home) home = std::getenv("USERPROFILE");
  if (!home || !*home) return path;
  return std::string(home) + path.substr(1);
}

UnitConfig ReadUnit(const std::string& path, const std::string& name,
                    const toml::table& t) {
  const std::string where = path + ": unit " + name;
  UnitConfig unit;
  unit.name = name;
  // A missing key gives nullopt, which stays distinct from an empty string; a value of another
  // type throws.
  auto text = [&](const char* key) -> std::optional<std::string> {
    const toml::node* node = t.get(key);
    if (!node) return std::nullopt;
    if (!node->is_string())
      throw UsageError(where + ": " + key + " must be a text in quotes");
    return node->as_string()->get();
  };
  const std::optional<std::string> host = text("host");
  if (const toml::node* usb = t.get("usb")) {
    if (!usb->is_boolean())
      throw UsageError(where + ": usb must be true or false");
    unit.usb = usb->as_boolean()->get();
  }
  // Equal means both or neither: a host with usb = true gives true == true, no host and no usb
  // gives false == false. An empty host still counts as given here.
  if (host.has_value() == unit.usb)
    throw UsageError(where + (unit.usb ? " has both host and usb = true"
                                       : " has neither host nor usb = true"));
  if (host) {
    if (host->empty()) throw UsageError(where + ": host is empty");
    unit.host = *host;
  }
  unit.serialPort = text("serial_port").value_or("");
  if (!unit.serialPort.empty() && !unit.usb)
    throw UsageError(where + ": serial_port needs usb = true");
  unit.passwordFile = HomeExpanded(text("password_file").value_or(""));
  if (const toml::node* timeout = t.get("timeout_ms")) {
    // value_exact yields nothing for a float or a string, so 5.0 is refused like "5". The upper
    // bound is 24 hours and keeps the cast to uint32_t lossless.
    const std::optional<int64_t> ms = timeout->value_exact<int64_t>();
    if (!ms || *ms < 1 || *ms > 86400000)
      throw UsageError(where +
                       ": timeout_ms must be a whole number of "
                       "milliseconds from 1 to 86400000");
    unit.timeoutMs = static_cast<uint32_t>(*ms);
  }
  return unit;
}

}  // namespace

std::string DefaultUnitsConfigPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/odu/units.toml";
  return HomeExpanded("~/.config/odu/units.toml");
}

std::vector<UnitConfig> ReadUnitsConfig(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError("cannot read the units file " + path);
  std::stringstream all;
  all << in.rdbuf();
  if (in.bad()) throw UsageError("cannot read the units file " + path);
  toml::table root;
  try {
    root = toml::parse(all.str(), path);
  } catch (const toml::parse_error& e) {
    std::ostringstream line;
    line << path << " line " << e.source().begin.line
         << ": not TOML: " << e.description();
    throw UsageError(line.str());
  }
  std::vector<UnitConfig> units;
  const toml::node* tables = root.get("units");
  if (!tables) return units;
  if (!tables->is_table())
    throw UsageError(path + ": units must hold one [units.NAME] table a unit");
  // toml++ keeps a table's keys sorted; file order comes from each table's
  // place in the source.
  std::vector<std::pair<toml::source_position, std::string>> order;
  for (const auto& [key, node] : *tables->as_table()) {
    const std::string name(key.str());
    if (!node.is_table())
      throw UsageError(path + ": unit " + name + " is not a [units." + name +
                       "] table");
    order.push_back({node.source().begin, name});
  }
  std::sort(order.begin(), order.end());
  for (const auto& [position, name] : order)
    units.push_back(
        ReadUnit(path, name, *tables->as_table()->get(name)->as_table()));
  return units;
}

}  // namespace odu
