// A simulated unit per test, in-process, on an ephemeral loopback port.
// Starting one points the library at it through the library's settings
// (see unit_settings.h): ODU_TELNET_PORT, and ODU_SERIAL_PORT when the unit
// has a serial console.
//
//   class StatusTest : public odusim::testing::SimTest {};
//   TEST_F(StatusTest, ...) { ... odu_Open(&h, "127.0.0.1", ...) ... }
//
// or, for options of its own, override Configure:
//
//   class SlowUnit : public odusim::testing::SimTest {
//     void Configure(odusim::Options& o) override { o.faults.noEcho = true; }
//   };
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/unit_settings.h"
#include "sim/simulator.h"

namespace odusim::testing {

// The settings that point a library at this unit.
inline UnitSettings SettingsFor(const Simulator& sim) {
  UnitSettings settings{{"ODU_TELNET_PORT", std::to_string(sim.telnetPort())}};
  if (sim.options().serial)
    settings.emplace_back("ODU_SERIAL_PORT", sim.serialPath());
  return settings;
}

// Starts a unit and points the library at it (the latest unit started is
// the one it reaches); null when it cannot start (the reason is on stderr).
inline std::unique_ptr<Simulator> StartSim(Options options = {}) {
  options.telnetPort = 0;
  auto sim = std::make_unique<Simulator>(std::move(options));
  if (!sim->Start()) return nullptr;
  CurrentUnit().Point(SettingsFor(*sim));
  return sim;
}

class SimTest : public ::testing::Test {
 protected:
  virtual void Configure(Options&) {}

  void SetUp() override {
    Options options;
    Configure(options);
    sim_ = StartSim(std::move(options));
    ASSERT_NE(sim_, nullptr) << "the simulated unit did not start";
  }

  void TearDown() override {
    CurrentUnit().Clear();
    sim_.reset();
  }

  Simulator& sim() { return *sim_; }
  uint16_t port() const { return sim_->telnetPort(); }

  std::unique_ptr<Simulator> sim_;
};

}  // namespace odusim::testing
