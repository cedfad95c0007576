// The settings that point the library at the simulated unit a fixture has
// running (its Telnet port, its serial device). The fixture fills them in;
// the library's fake environment in every test reads them under its own,
// and a child host program gets them in the environment it is started with,
// so no test puts them in its own process environment.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace odusim::testing {

using UnitSettings = std::vector<std::pair<std::string, std::string>>;

class SettingTable {
 public:
  void Point(const UnitSettings& settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.clear();
    for (const auto& [name, value] : settings) values_[name] = value;
  }
  void Clear() { Point({}); }
  UnitSettings All() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return UnitSettings(values_.begin(), values_.end());
  }
  bool Lookup(const std::string& name, std::string* value) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = values_.find(name);
    if (found == values_.end()) return false;
    *value = found->second;
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> values_;
};

inline SettingTable& CurrentUnit() {
  static SettingTable* const table = new SettingTable;
  return *table;
}

}  // namespace odusim::testing
