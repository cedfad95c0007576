// The odu binary against an in-process simulated unit whose clock stands
// still unless a test moves it. The child finds the unit through
// ODU_TELNET_PORT, which the simulator fixture sets.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/odu_process.h"
#include "common/sim_fixture.h"

namespace odu::testing {

using Json = nlohmann::json;

// 2026-01-05 10:00:00 UTC.
inline constexpr int64_t kUnitNow = 1767607200;
inline constexpr char kPassword[] = "secret";

class TempDir {
 public:
  TempDir() {
    std::string pattern = ::testing::TempDir() + "oducliXXXXXX";
    path_ = ::mkdtemp(&pattern[0]) ? pattern : std::string();
  }
  ~TempDir() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  std::string operator/(const std::string& name) const {
    return path_ + "/" + name;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Parses, or fails the test with the text that did not parse.
inline Json ParseJson(const std::string& text) {
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    ADD_FAILURE() << "not JSON (" << e.what() << "):\n" << text;
    return Json();
  }
}

class OduCli : public odusim::testing::SimTest {
 protected:
  void Configure(odusim::Options& o) override {
    o.records = 120;
    auto now = now_;
    o.clock = [now] { return now->load(); };
    ConfigureUnit(o);
  }
  virtual void ConfigureUnit(odusim::Options&) {}

  // odu --host 127.0.0.1 ARGS, with the unit's password in ODU_PASSWORD.
  OduRun Odu(std::vector<std::string> args, EnvChanges env = {},
             const std::string& input = "") {
    args.insert(args.begin(), {"--host", "127.0.0.1"});
    env.insert(env.begin(), {"ODU_PASSWORD", kPassword});
    return RunOdu(args, env, input);
  }

  // The unit's status as `odu status --json` reports it.
  Json Status() {
    const OduRun run = Odu({"status", "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return ParseJson(run.out);
  }

  std::shared_ptr<std::atomic<int64_t>> now_ =
      std::make_shared<std::atomic<int64_t>>(kUnitNow);
  TempDir dir_;
};

}  // namespace odu::testing
