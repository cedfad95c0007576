/*
 * Each row sets one variable in a fake environment, builds Settings from it and compares one
 * field, read back as text, with the expected value.
 */
#include "base/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/fake_services.h"
#include "common/test_constants.h"

namespace rv4410 {
namespace {

// An empty value is no value, for a password as for a number; a value out
// of range keeps the default.
TEST(Settings, EmptyOrMalformedValuesKeepTheirDefaults) {
  using Read = std::function<std::string(const Settings&)>;
  const Read password = [](const Settings& s) { return s.firmwarePassword; };
  // Numbers are turned into text so that they share the expected column with the password.
  const Read limit = [](const Settings& s) {
    return std::to_string(s.lowSpeedLimit);
  };
  const Read window = [](const Settings& s) {
    return std::to_string(s.lowSpeedTimeMs);
  };
  const struct {
    const char* name;
    const char* value;
    // Refers to one of the three readers above, which outlive the table.
    const Read& read;
    std::string expected;
  } cases[] = {
      {"ODU_FIRMWARE_PASSWORD", "", password,
       test_constants::kFirmwarePassword},
      {"ODU_FIRMWARE_PASSWORD", "fw pass", password, "fw pass"},
      {"ODU_LOW_SPEED_LIMIT", "", limit, "10"},
      {"ODU_LOW_SPEED_LIMIT", "0", limit, "0"},
      {"ODU_LOW_SPEED_LIMIT", "-1", limit, "10"},
      {"ODU_LOW_SPEED_LIMIT", "5x", limit, "10"},
      {"ODU_LOW_SPEED_TIME_MS", "0", window, "30000"},
      {"ODU_LOW_SPEED_TIME_MS", "2500", window, "2500"},
  };
  // Zero is a valid limit but not a valid time, so "0" gives 0 for the one and the default 30000
  // for the other. "5x" is refused whole rather than read as 5.
  for (const auto& c : cases) {
    // A new environment for each row keeps one row's variable from reaching the next.
    testing::FakeEnvironment environment;
    environment.Set(c.name, c.value);
    EXPECT_EQ(c.read(Settings::From(environment)), c.expected)
        << c.name << "=" << c.value;
  }
}

}  // namespace
}  // namespace rv4410
