// Named units: the tables of units.toml, so a run names a unit instead of
// repeating its host, port and password file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace odu {

struct UnitConfig {
  std::string name;
  std::string host;  // may carry ":PORT"; empty when usb
  bool usb = false;
  std::string serialPort;    // optional, with usb
  std::string passwordFile;  // "~/" expanded; may be empty
  std::optional<uint32_t> timeoutMs;
};

// $XDG_CONFIG_HOME/odu/units.toml, else $HOME/.config/odu/units.toml.
std::string DefaultUnitsConfigPath();

// Every [units.NAME] table, in file order. Throws odu::UsageError (exit 2,
// from failure.h) naming the file (and the unit) when the file is missing,
// unreadable or not TOML, or a table has neither host nor usb (or both).
std::vector<UnitConfig> ReadUnitsConfig(const std::string& path);
// The same for a file's text; `path` names it in messages.
std::vector<UnitConfig> ParseUnitsConfig(const std::string& text,
                                         const std::string& path);

}  // namespace odu
