// What the dashboard reads from the collector's database: the fleet, one
// unit's records and visits, as JSON. Opened read-only; one connection,
// one request at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "collect/sql_connection.h"
#include "collect/sql_store.h"
#include "format.h"

namespace odu::serve {

struct TimeRange {
  int64_t from = 0, to = 0;  // record time, s since 1970, inclusive
};

// What /metrics tells of a unit; unset where the database holds nothing.
struct UnitFacts {
  std::optional<bool> up;  // the last visit succeeded
  std::optional<double> visitS;
  std::optional<bool> measuring;        // at the last status stored
  std::optional<int64_t> clockOffsetS;  // unit clock minus host clock
  std::optional<int64_t> lastRecordTime;
  // The newest record as `odu log --converted` writes it: column and
  // cell, missing readings left out.
  std::vector<std::pair<std::string, std::string>> values;
  int64_t recordsStored = 0;
};

class Reader {
 public:
  // "sqlite:PATH" (the file must exist) or "postgresql://..."; a usage
  // error for any other form.
  static std::unique_ptr<Reader> Open(const std::string& url);

  Reader(std::string url, std::unique_ptr<collect::SqlConnection> db,
         collect::Dialect dialect)
      : url_(std::move(url)),
        db_(std::move(db)),
        dialect_(std::move(dialect)) {}

  // One entry per unit by name, sorted by name. A unit is stale when its
  // last successful visit is older than staleAfterS.
  Json Fleet(int64_t now, int64_t staleAfterS);
  // The unit's fleet entry and the span of its stored records; nullopt for
  // a name the database has never seen.
  std::optional<Json> Unit(const std::string& name, int64_t now,
                           int64_t staleAfterS);
  // Records in the range, oldest first, at most `limit`: columns of times
  // and of each channel's values, null where a value is missing.
  Json Records(const std::string& name, const TimeRange& range, size_t limit);
  // Visits that started in the range with their status, newest first.
  Json Visits(const std::string& name, const TimeRange& range, size_t limit);
  // The records of the range as `odu collect --export --csv` writes them;
  // false (and nothing written) when there are more than `limit`.
  bool Csv(const std::string& name, const TimeRange& range, size_t limit,
           std::ostream& out);
  // Every unit the database has visited, by name, in three queries over
  // the fleet whatever its size.
  std::map<std::string, UnitFacts> Facts();

 private:
  // One request's turn at the connection; a failure drops the connection
  // and the next request makes a new one (a restarted server, a cut link).
  class Session;

  std::string Epoch(const std::string& column) const;
  std::optional<std::string> Serial(const std::string& name);
  Json FleetLocked(int64_t now, int64_t staleAfterS,
                   const std::optional<std::string>& only);

  std::mutex mutex_;
  std::string url_;
  std::unique_ptr<collect::SqlConnection> db_;
  collect::Dialect dialect_;
};

}  // namespace odu::serve
