// A fleet of simulated units on loopback ports for `odu collect`, each
// with its own identity, state file and password file, and a units file
// naming them all. A unit can be restarted with faults on the same port
// and with the same state, as a unit that starts misbehaving.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "sim/simulator.h"

namespace odu::testing {

class Fleet {
 public:
  struct Unit {
    std::string name;
    uint32_t seed = 0;
    uint16_t port = 0;
    std::string statePath;
    std::string passwordFile;
    std::unique_ptr<odusim::Simulator> sim;
  };

  Fleet(const TempDir& dir, const std::vector<uint32_t>& records,
        odusim::Faults faults = {})
      : dir_(dir) {
    for (size_t i = 0; i < records.size(); ++i) {
      Unit u;
      u.name = "unit" + std::to_string(i);
      u.seed = static_cast<uint32_t>(11 + i);
      u.statePath = dir / (u.name + ".state.json");
      u.passwordFile = dir / (u.name + ".password");
      WriteFile(u.passwordFile, std::string(kPassword) + "\n");
      units_.push_back(std::move(u));
      Start(i, faults, records[i]);
    }
  }

  // The unit again, on its port with its state, now with these faults.
  void Restart(size_t i, odusim::Faults faults) {
    units_[i].sim.reset();
    Start(i, faults, 0);
  }

  // The unit logs n more records, a minute apart after its newest.
  void Logs(size_t i, uint32_t n) {
    units_[i].sim->WithState([&](odusim::UnitState& s) {
      const uint32_t ring = odusim::kLogRingSize;
      int64_t t =
          s.count ? s.ring[(s.head + ring - 1) % ring].time : kUnitNow - 86400;
      for (uint32_t k = 0; k < n; ++k) {
        t += 60;
        odusim::AppendRecord(&s,
                             odusim::MakeMeasurement(s.seed, s.sequence, t));
      }
      return 0;
    });
  }

  // As the unit's RESET: the log emptied.
  void EmptyLog(size_t i) {
    units_[i].sim->WithState([](odusim::UnitState& s) {
      s.head = s.tail = s.count = 0;
      return 0;
    });
  }

  // The records the unit holds, as "serial slot time code0 ... code5".
  std::set<std::string> Ring(size_t i) {
    return units_[i].sim->WithState([](odusim::UnitState& s) {
      std::set<std::string> rows;
      for (uint32_t k = 0; k < s.count; ++k) {
        const uint32_t slot = (s.tail + k) % odusim::kLogRingSize;
        rows.insert(Row(s.serial, slot, s.ring[slot].time, s.ring[slot].code));
      }
      return rows;
    });
  }

  static std::string Row(const std::string& serial, uint32_t slot, int64_t time,
                         const uint16_t code[6]) {
    std::string row =
        serial + " " + std::to_string(slot) + " " + std::to_string(time);
    for (int c = 0; c < 6; ++c) row += " " + std::to_string(code[c]);
    return row;
  }

  // A units file naming every unit, waits bounded at timeoutMs.
  std::string WriteUnitsFile(int timeoutMs = 500) const {
    std::string text;
    for (const Unit& u : units_)
      text += "[units." + u.name +
              "]\nhost = \"127.0.0.1:" + std::to_string(u.port) +
              "\"\npassword_file = \"" + u.passwordFile +
              "\"\ntimeout_ms = " + std::to_string(timeoutMs) + "\n\n";
    const std::string path = dir_ / "units.toml";
    WriteFile(path, text);
    return path;
  }

  Unit& operator[](size_t i) { return units_[i]; }
  size_t size() const { return units_.size(); }

 private:
  void Start(size_t i, const odusim::Faults& faults, uint32_t records) {
    Unit& u = units_[i];
    odusim::Options o;
    o.telnetPort = u.port;
    o.seed = u.seed;
    o.records = records;
    o.statePath = u.statePath;
    o.password = kPassword;
    o.faults = faults;
    auto now = now_;
    o.clock = [now] { return now->load(); };
    u.sim = std::make_unique<odusim::Simulator>(std::move(o));
    ASSERT_TRUE(u.sim->Start()) << u.name;
    u.port = u.sim->telnetPort();
  }

  const TempDir& dir_;
  std::vector<Unit> units_;
  std::shared_ptr<std::atomic<int64_t>> now_ =
      std::make_shared<std::atomic<int64_t>>(kUnitNow);
};

}  // namespace odu::testing
