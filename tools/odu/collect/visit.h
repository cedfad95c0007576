// One visit to one unit: log in, read the status, fetch what is new since
// the stored resume point, read the calibration, log out.
#pragma once

#include <cstdint>
#include <string>

#include "store.h"
#include "units_config.h"

namespace odu::collect {

struct VisitSettings {
  std::string collector;  // who visits, as visits.collector shows it
  std::string password;   // for units without a password file
  uint32_t chunk = 500;   // records per request
};

// Settings the library reads from the environment when a connection opens;
// called once before any thread starts, so that later changes replace
// values in place and never grow the environment under a reader.
void PrepareConnectionSettings();

// One logged-in connection to a unit of the units file, with the unit's
// port, wait bound and serial port; safe to open and close from any
// thread.
class UnitConnection {
 public:
  UnitConnection() = default;
  ~UnitConnection() { Close(); }
  UnitConnection(const UnitConnection&) = delete;
  UnitConnection& operator=(const UnitConnection&) = delete;
  uint32_t Open(const UnitConfig& unit, std::string password);
  // Logs out; a failed logout changes nothing of what was read.
  void Close();
  int32_t handle() const { return handle_; }

 private:
  int32_t handle_ = 0;
  bool open_ = false;
};

// The visit's outcome; failures are in it, never thrown (a store failure
// while reading the resume point excepted).
Visit VisitUnit(const UnitConfig& unit, Store& store,
                const VisitSettings& settings);

// Milliseconds since 1970 UTC on the host clock.
int64_t NowMs();

}  // namespace odu::collect
