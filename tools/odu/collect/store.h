// Where `odu collect` keeps a fleet's logs: one interface, an SQLite file
// or a PostgreSQL server behind it. A Store is one database connection, used
// by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log_download.h"
#include "records.h"
#include "rv4410.h"

namespace odu::collect {

// The schema this collector writes; older databases are upgraded in place.
inline constexpr int kSchemaVersion = 1;

// What one visit to a unit found, and how it ended. A failed visit keeps
// what it learnt before the failure (the status, perhaps) but no records.
struct Visit {
  std::string unit;  // the name in the units file
  std::string host;  // as the units file gives it; "usb" for a serial unit
  std::string collector;
  int64_t startedMs = 0;  // host clock, ms since 1970 UTC
  int64_t endedMs = 0;
  uint32_t result = 0;  // 0, or the library's result code
  std::string message;  // what failed, for people
  std::optional<OduStatus> status;
  int64_t statusHostTime = 0;  // host clock when the status was read, s
  std::optional<std::vector<OduSensor>> calibration;  // six records
  RingSpan span;
  bool lost = false;         // the ring no longer held the last stored record
  std::vector<LogRow> rows;  // raw and converted, in ring order
};

// How the unit's recent visits went, for the back-off.
struct UnitHistory {
  std::optional<int64_t> lastStartedMs;  // any outcome
  int failuresInARow = 0;
  int64_t lastFailureMs = 0;
};

struct ExportFilter {
  std::vector<std::string> units;   // names; empty: every unit
  std::optional<int64_t> from, to;  // record time, s since 1970, inclusive
};

// A stored record with its unit, as export writes it.
struct StoredRecord {
  std::string unit;
  std::string serial;
  LogRow row;
};

class Store {
 public:
  virtual ~Store() = default;

  // Creates the tables, or upgrades older ones; refuses a database that a
  // newer collector wrote.
  virtual void Migrate() = 0;
  virtual int SchemaVersion() = 0;

  // A claim on the unit for one visit, so that collectors sharing the
  // database never visit it at once; false when another holds it.
  virtual bool Claim(const std::string& unit) = 0;
  virtual void Release(const std::string& unit) = 0;

  // Where the last stored batch of this unit (by serial number) ended.
  virtual std::optional<LogState> ResumePoint(const std::string& serial) = 0;
  virtual UnitHistory History(const std::string& unit) = 0;

  // The visit, its status, a changed calibration, its records (those not
  // stored yet) and the unit's new resume point: all or nothing. Answers
  // the number of records that were new.
  virtual size_t Save(const Visit& visit) = 0;

  // Records oldest first (by record time, then unit name, then slot).
  virtual void Export(const ExportFilter& filter,
                      const std::function<void(const StoredRecord&)>& each) = 0;
};

// "sqlite:PATH", a path ending in .sqlite/.db, or "postgresql://..."
// ("postgres://..." too). A usage error for any other form.
std::unique_ptr<Store> OpenStore(const std::string& url);

}  // namespace odu::collect
