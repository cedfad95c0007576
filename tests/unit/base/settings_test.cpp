#include "base/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace rv4410 {
namespace {

class OneSetting final : public SettingSource {
 public:
  OneSetting(std::string name, std::string value)
      : name_(std::move(name)), value_(std::move(value)) {}
  bool Lookup(const char* name, std::string* value) const override {
    if (name_ != name) return false;
    *value = value_;
    return true;
  }

 private:
  std::string name_, value_;
};

// An empty value is no value, for a password as for a number; a value out
// of range keeps the default.
TEST(Settings, EmptyOrMalformedValuesKeepTheirDefaults) {
  using Read = std::function<std::string(const Settings&)>;
  const Read password = [](const Settings& s) { return s.firmwarePassword; };
  const Read limit = [](const Settings& s) {
    return std::to_string(s.lowSpeedLimit);
  };
  const Read window = [](const Settings& s) {
    return std::to_string(s.lowSpeedTimeMs);
  };
  const struct {
    const char* name;
    const char* value;
    const Read& read;
    std::string expected;
  } cases[] = {
      {"ODU_FIRMWARE_PASSWORD", "", password, "mapleton"},
      {"ODU_FIRMWARE_PASSWORD", "fw pass", password, "fw pass"},
      {"ODU_LOW_SPEED_LIMIT", "", limit, "10"},
      {"ODU_LOW_SPEED_LIMIT", "0", limit, "0"},
      {"ODU_LOW_SPEED_LIMIT", "-1", limit, "10"},
      {"ODU_LOW_SPEED_LIMIT", "5x", limit, "10"},
      {"ODU_LOW_SPEED_TIME_MS", "0", window, "30000"},
      {"ODU_LOW_SPEED_TIME_MS", "2500", window, "2500"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.read(Settings::From(OneSetting(c.name, c.value))), c.expected)
        << c.name << "=" << c.value;
}

}  // namespace
}  // namespace rv4410
