// Live measurements for the unit page: at most one connection per unit of
// the units file, opened while someone asks for its values and logged out
// a short while after the last one stops asking. Only MEASURE goes to the
// unit; nothing is stored.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "reader.h"
#include "units_config.h"

namespace odu::serve {

struct LiveSettings {
  std::chrono::milliseconds period{std::chrono::seconds(5)};
  // With no request for this long, the session logs out; the page asks
  // every second.
  std::chrono::milliseconds linger{std::chrono::seconds(6)};
  // Waits after a failure: doubling from the first to the last.
  std::chrono::milliseconds firstRetry{std::chrono::seconds(2)};
  std::chrono::milliseconds lastRetry{std::chrono::seconds(60)};
};

class LiveSessions {
 public:
  LiveSessions(std::vector<UnitConfig> units, LiveSettings settings);
  ~LiveSessions();  // ends every session, each with its logout
  LiveSessions(const LiveSessions&) = delete;
  LiveSessions& operator=(const LiveSessions&) = delete;

  bool Has(const std::string& unit) const;
  // The unit's newest state, starting its session when none runs; keeps
  // it running for another linger. Empty when the unit is not in the file.
  std::optional<Json> Poll(const std::string& unit);
  const LiveSettings& settings() const { return settings_; }

 private:
  struct Session;
  void Run(Session& s);
  bool Idle(const Session& s) const;  // with mutex_ held

  const std::vector<UnitConfig> units_;
  const LiveSettings settings_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::map<std::string, std::unique_ptr<Session>> sessions_;
};

}  // namespace odu::serve
