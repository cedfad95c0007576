/*
 * Answers the dashboard's questions with SQL over the visits, status, units and records tables and
 * turns the rows into JSON, CSV or UnitFacts. Each request first makes a Session, which holds the
 * mutex to the end and reconnects if an earlier failure dropped the connection; Serial and
 * FleetLocked rely on their caller having done so. The column lists carry placeholders that Epoch
 * fills with the dialect's time expression, and the row helpers find their columns by an offset
 * that must match the SELECT.
 */
#include "reader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "collect/export.h"
#include "collect/postgres_connection.h"
#include "collect/sqlite_connection.h"
#include "failure.h"
#include "records.h"

namespace odu::serve {

namespace {

using collect::ReplaceAll;
using collect::SqlConnection;
using collect::SqlRow;
using collect::SqlValue;

struct Channel {
  const char* name;
  const char* unit;
};
// In the order of the six arrays Records gives, so values[c] there belongs to entry c here.
constexpr Channel kChannels[6] = {
    {"channel 0 (temperature)", "\u00b0C"},
    {"channel 1 (temperature-compensated)", ""},
    {"channel 2", ""},
    {"channel 3", ""},
    {"channel 4", ""},
    {"channel 5 (relative code)", "counts"},
};
// Tested as a bit, so every 16-bit code from 0x8000 up counts as missing, 0x8003 as much as
// 0x8000.
constexpr uint32_t kMissingCode = 0x8000;
// Records at the invalid-date marker have no place on a time axis.
constexpr char kValidTime[] = "unix_time <> -2147483648";

SqlValue Int(int64_t v) { return std::to_string(v); }
// NULL reads as 0, so IntOrNull is for places where the two must differ. Text that does not start
// with a number throws, which also drops the connection through Session.
int64_t ToInt(const SqlValue& v) { return v ? std::stoll(*v) : 0; }
bool ToBool(const SqlValue& v) { return v && (*v == "1" || *v == "t"); }
Json IntOrNull(const SqlValue& v) { return v ? Json(ToInt(v)) : Json(); }
Json TextOrNull(const SqlValue& v) { return v ? Json(*v) : Json(); }
Json TimeOrNull(const SqlValue& v) {
  if (!v) return Json();
  const int64_t t = ToInt(v);
  // Checked before the cast, which would otherwise turn a time out of range into a wrong but
  // plausible date.
  if (t < INT32_MIN || t > INT32_MAX) return Json();
  return TimeJson(static_cast<int32_t>(t));
}

// A stored record as `odu log` holds it, from the columns code0..code5,
// value0..value4 and relative_code at `at` on, so that what is missing is
// decided as `odu log` decides it (older databases hold the conversion's
// markers instead of NULL).
LogRow StoredRow(const SqlRow& row, size_t at) {
  LogRow r;
  // With at = 1 the codes are in columns 1 to 6, the values in 7 to 11 and the relative code in
  // 12.
  for (size_t c = 0; c < 6; ++c)
    r.raw.code[c] = static_cast<uint16_t>(ToInt(row[at + c]));
  for (size_t c = 0; c < 5; ++c) {
    const SqlValue& v = row[at + 6 + c];
    r.converted.value[c] = v ? std::strtof(v->c_str(), nullptr) : std::nanf("");
  }
  // NULL becomes 0 here and can no longer be told from a stored 0, so Records looks at the column
  // itself as well.
  r.converted.relativeCode = static_cast<uint32_t>(ToInt(row[at + 11]));
  return r;
}

// Lends the reader's connection to the collector's store for its export,
// which wants one of its own.
class Borrowed : public SqlConnection {
 public:
  // Holds only a reference, so the reader's connection stays open when the store that owns this
  // object goes away.
  explicit Borrowed(SqlConnection& db) : db_(db) {}
  int64_t Execute(const std::string& sql,
                  const std::vector<SqlValue>& params) override {
    return db_.Execute(sql, params);
  }
  void QueryEach(const std::string& sql, const std::vector<SqlValue>& params,
                 const std::function<void(const SqlRow&)>& each) override {
    db_.QueryEach(sql, params, each);
  }
  void Begin() override { db_.Begin(); }
  void Commit() override { db_.Commit(); }
  void Rollback() override { db_.Rollback(); }

 private:
  SqlConnection& db_;
};

// The status columns of the queries below, from column `at` on.
constexpr char kStatusColumns[] =
    "s.serial, {unit_time}, {host_time}, s.clock_offset_s, s.measuring, "
    "s.mode, s.period_s, s.ring_count, s.ring_fill";

// A visit without a status has NULL in all these columns after the LEFT JOIN in Visits and gives
// null, not an object of nulls.
Json StatusJson(const SqlRow& row, size_t at) {
  if (!row[at + 2]) return Json();  // no status: host_time is never NULL
  return {{"serial", TextOrNull(row[at])},
          {"unitTime", TimeOrNull(row[at + 1])},
          {"hostTime", TimeOrNull(row[at + 2])},
          {"clockOffsetS", IntOrNull(row[at + 3])},
          {"measuring", ToBool(row[at + 4])},
          {"mode", TextOrNull(row[at + 5])},
          {"periodS", IntOrNull(row[at + 6])},
          {"ringCount", IntOrNull(row[at + 7])},
          {"ringFill", row[at + 8] ? Json(std::stod(*row[at + 8])) : Json()}};
}

// The visit columns: started, ended, result, result_name, message, stored.
constexpr char kVisitColumns[] =
    "{started_at}, {ended_at}, v.result, v.result_name, v.message, v.stored";

Json VisitJson(const SqlRow& row, size_t at) {
  return {{"startedAt", TimeOrNull(row[at])},
          {"endedAt", TimeOrNull(row[at + 1])},
          {"result", ToInt(row[at + 2])},
          {"resultName", TextOrNull(row[at + 3])},
          {"message", TextOrNull(row[at + 4])},
          {"stored", IntOrNull(row[at + 5])}};
}

bool IsPostgres(const std::string& url) {
  return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
}

std::unique_ptr<SqlConnection> Connect(const std::string& url) {
  if (IsPostgres(url)) {
    std::unique_ptr<SqlConnection> db = collect::OpenPostgres(url);
    // Every transaction of this session refuses to write.
    db->Execute("SET default_transaction_read_only = on", {});
    return db;
  }
  const std::string path = url.substr(url.find(':') + 1);
  if (!std::filesystem::is_regular_file(path))
    throw ToolError("no database at " + path + " (odu collect makes it)");
  return collect::OpenSqliteReadOnly(path);
}

}  // namespace

class Reader::Session {
 public:
  // The lock is taken before db_ is looked at. When Connect throws, the destructor does not run,
  // but the lock is released and db_ stays empty, so the next request tries again.
  explicit Session(Reader& r)
      : r_(r), lock_(r.mutex_), failures_(std::uncaught_exceptions()) {
    if (!r_.db_) r_.db_ = Connect(r_.url_);
  }
  ~Session() {
    // More exceptions in flight than at the start mean that a throw is ending this request; a
    // normal return keeps the connection. The reset runs before lock_ is released, so no other
    // request meets it halfway.
    if (std::uncaught_exceptions() > failures_) r_.db_.reset();
  }

 private:
  Reader& r_;
  std::lock_guard<std::mutex> lock_;
  int failures_;
};

std::unique_ptr<Reader> Reader::Open(const std::string& url) {
  if (IsPostgres(url))
    return std::make_unique<Reader>(url, Connect(url),
                                    collect::PostgresDialect());
  const std::string path = url.rfind("sqlite:", 0) == 0 ? url.substr(7) : url;
  if (path.empty() || path.find("://") != std::string::npos)
    throw UsageError("--db wants sqlite:PATH or postgresql://..., not " + url);
  return std::make_unique<Reader>("sqlite:" + path, Connect("sqlite:" + path),
                                  collect::SqliteDialect());
}

std::string Reader::Epoch(const std::string& column) const {
  return ReplaceAll(dialect_.epochSeconds, "{}", column);
}

// Gives nullopt for a name never seen, an empty string for a unit known without a serial, else the
// serial.
std::optional<std::string> Reader::Serial(const std::string& name) {
  for (const SqlRow& row :
       db_->Query("SELECT serial FROM units WHERE name = $1", {name}))
    return row[0].value_or("");
  if (db_->Query("SELECT 1 FROM visits WHERE unit = $1 LIMIT 1", {name})
          .empty())
    return std::nullopt;
  return std::string();  // visited, never answered with its status
}

namespace {

// A unit's entry of the fleet, made with every field null when new.
Json& FleetEntry(std::map<std::string, Json>& units, const std::string& name) {
  // A new key holds a null Json, which tells the first sight of a unit from later ones. Setting
  // every key then gives a unit found by only one query the full set.
  Json& u = units[name];
  if (u.is_null())
    u = {{"name", name},         {"serial", nullptr},
         {"model", nullptr},     {"firmware", nullptr},
         {"lastVisit", nullptr}, {"lastSuccess", nullptr},
         {"status", nullptr}};
  return u;
}

// The entries by name, each told whether it fails and whether it is stale.
Json FleetList(std::map<std::string, Json>& units,
               const std::map<std::string, int64_t>& lastSuccess, int64_t now,
               int64_t staleAfterS) {
  Json list = Json::array();
  for (auto& [name, u] : units) {
    const Json& last = u["lastVisit"];
    // A unit without a visit has null here and does not count as failing, though it is stale.
    u["failing"] = last.is_object() && last["result"] != 0;
    const auto success = lastSuccess.find(name);
    // Strictly older: with staleAfterS = 3600 and now = 10000, a success at 6400 is not stale and
    // one at 6399 is. A unit that never succeeded is stale.
    u["stale"] =
        success == lastSuccess.end() || now - success->second > staleAfterS;
    list.push_back(std::move(u));
  }
  return list;
}

}  // namespace

Json Reader::Fleet(int64_t now, int64_t staleAfterS) {
  Session session(*this);
  return FleetLocked(now, staleAfterS, std::nullopt);
}

// Separate from Fleet because Unit already holds a Session, and one thread cannot take mutex_
// twice.
Json Reader::FleetLocked(int64_t now, int64_t staleAfterS,
                         const std::optional<std::string>& only) {
  // Small queries, each over the latest row per unit; "only" narrows all
  // of them to one unit by name.
  const std::string unitIs = only ? " AND unit = $1" : "";
  // Filled only when unitIs has its $1; the two must agree. WHERE 1 = 1 in the queries gives the
  // AND something to follow.
  const std::vector<SqlValue> params =
      only ? std::vector<SqlValue>{*only} : std::vector<SqlValue>{};
  const std::string visitColumns = ReplaceAll(
      ReplaceAll(kVisitColumns, "{started_at}", Epoch("v.started_at")),
      "{ended_at}", Epoch("v.ended_at"));
  const std::string statusColumns = ReplaceAll(
      ReplaceAll(kStatusColumns, "{unit_time}", Epoch("s.unit_time")),
      "{host_time}", Epoch("s.host_time"));

  std::map<std::string, Json> units;
  const auto entry = [&](const std::string& name) -> Json& {
    return FleetEntry(units, name);
  };
  db_->QueryEach(
      "SELECT v.unit, v.serial, " + visitColumns +
          " FROM visits v WHERE v.id IN (SELECT max(id) FROM visits WHERE "
          "1 = 1" +
          unitIs + " GROUP BY unit)",
      params, [&](const SqlRow& row) {
        Json& u = entry(*row[0]);
        u["lastVisit"] = VisitJson(row, 2);
        if (row[1]) u["serial"] = *row[1];
      });
  std::map<std::string, int64_t> lastSuccess;
  db_->QueryEach("SELECT v.unit, " + Epoch("v.started_at") +
                     " FROM visits v WHERE v.id IN (SELECT max(id) FROM "
                     "visits WHERE result = 0" +
                     unitIs + " GROUP BY unit)",
                 params, [&](const SqlRow& row) {
                   entry(*row[0])["lastSuccess"] = TimeOrNull(row[1]);
                   lastSuccess[*row[0]] = ToInt(row[1]);
                 });
  // The newest status can belong to an earlier visit than lastVisit, when that one stored none.
  // The filter becomes AND v2.unit = $1 here and AND name = $1 in the next query.
  db_->QueryEach(
      "SELECT v.unit, " + statusColumns +
          " FROM status s JOIN visits v ON v.id = s.visit_id WHERE "
          "s.visit_id IN (SELECT max(s2.visit_id) FROM status s2 JOIN "
          "visits v2 ON v2.id = s2.visit_id WHERE 1 = 1" +
          ReplaceAll(unitIs, "unit", "v2.unit") + " GROUP BY v2.unit)",
      params, [&](const SqlRow& row) {
        entry(*row[0])["status"] = StatusJson(row, 1);
      });
  // Runs last, so the units row decides the serial over the one from the last visit. A unit with a
  // row but no visit gets its entry here.
  db_->QueryEach("SELECT name, serial, model, firmware FROM units WHERE 1 = 1" +
                     ReplaceAll(unitIs, "unit", "name"),
                 params, [&](const SqlRow& row) {
                   Json& u = entry(*row[0]);
                   u["serial"] = TextOrNull(row[1]);
                   u["model"] = TextOrNull(row[2]);
                   u["firmware"] = TextOrNull(row[3]);
                 });

  return FleetList(units, lastSuccess, now, staleAfterS);
}

std::optional<Json> Reader::Unit(const std::string& name, int64_t now,
                                 int64_t staleAfterS) {
  Session session(*this);
  const std::optional<std::string> serial = Serial(name);
  if (!serial) return std::nullopt;
  Json fleet = FleetLocked(now, staleAfterS, name);
  Json unit = fleet.empty() ? Json::object() : fleet[0];
  Json records = {{"count", 0}, {"first", nullptr}, {"last", nullptr}};
  // Without a serial there are no records to look up, and the zero count stays. With one but no
  // record at a valid time, min and max are NULL, so first and last are null too.
  if (!serial->empty())
    for (const SqlRow& row : db_->Query(
             std::string("SELECT count(*), min(unix_time), max(unix_time) FROM "
                         "records WHERE serial = $1 AND ") +
                 kValidTime,
             {*serial})) {
      records = {{"count", ToInt(row[0])},
                 {"first", IntOrNull(row[1])},
                 {"last", IntOrNull(row[2])}};
    }
  unit["records"] = records;
  Json channels = Json::array();
  for (const Channel& c : kChannels)
    channels.push_back({{"name", c.name}, {"unit", c.unit}});
  unit["channels"] = channels;
  return unit;
}

Json Reader::Records(const std::string& name, const TimeRange& range,
                     size_t limit) {
  Session session(*this);
  // An unknown unit and one without a serial both give empty columns, not an error.
  const std::string serial = Serial(name).value_or("");
  Json times = Json::array();
  Json values = Json::array();
  for (int c = 0; c < 6; ++c) values.push_back(Json::array());
  bool truncated = false;
  if (!serial.empty())
    db_->QueryEach(
        "SELECT unix_time, code0, code1, code2, code3, code4, code5, value0, "
        "value1, value2, value3, value4, relative_code FROM records WHERE "
        "serial = $1 AND unix_time >= $2 AND unix_time <= $3 ORDER BY "
        "unix_time, slot LIMIT $4",
        {serial, Int(range.from), Int(range.to),
         Int(static_cast<int64_t>(limit) + 1)},
        [&](const SqlRow& row) {
          // The query asks for one row more than the limit. With limit = 2, a third row only sets
          // truncated and is not added, so the caller learns that more exist without a count.
          if (times.size() == limit) {
            truncated = true;
            return;
          }
          // Each row adds one entry to the times and to each of the six value arrays, null
          // included, so an index means the same record in all of them.
          times.push_back(ToInt(row[0]));
          const LogRow record = StoredRow(row, 1);
          for (int c = 0; c < 5; ++c) {
            const std::optional<float> value = ConvertedValue(record, c);
            values[c].push_back(value ? FloatJson(*value) : Json());
          }
          // The relative code has to pass two tests: bit 15 of code5 clear and the column not
          // NULL.
          const bool relativeMissing = (record.raw.code[5] & kMissingCode) != 0;
          values[5].push_back(
              relativeMissing || !row[12] ? Json() : Json(ToInt(row[12])));
        });
  return {{"unit", name},
          {"serial", serial.empty() ? Json() : Json(serial)},
          {"from", range.from},
          {"to", range.to},
          {"count", times.size()},
          {"truncated", truncated},
          {"time", times},
          {"values", values}};
}

Json Reader::Visits(const std::string& name, const TimeRange& range,
                    size_t limit) {
  Session session(*this);
  const std::string started = Epoch("v.started_at");
  // Columns 0 to 5 are the visit and 6 to 14 the status; a column added to kVisitColumns moves the
  // offset given to StatusJson below.
  const std::string sql =
      "SELECT " +
      ReplaceAll(ReplaceAll(kVisitColumns, "{started_at}", started),
                 "{ended_at}", Epoch("v.ended_at")) +
      ", " +
      ReplaceAll(
          ReplaceAll(kStatusColumns, "{unit_time}", Epoch("s.unit_time")),
          "{host_time}", Epoch("s.host_time")) +
      " FROM visits v LEFT JOIN status s ON s.visit_id = v.id WHERE v.unit = "
      "$1 AND " +
      started + " >= $2 AND " + started + " <= $3 ORDER BY v.id DESC LIMIT $4";
  Json visits = Json::array();
  bool truncated = false;
  db_->QueryEach(sql,
                 {name, Int(range.from), Int(range.to),
                  Int(static_cast<int64_t>(limit) + 1)},
                 [&](const SqlRow& row) {
                   // The newest come first, so a cut drops the oldest visits of the range.
                   if (visits.size() == limit) {
                     truncated = true;
                     return;
                   }
                   Json v = VisitJson(row, 0);
                   v["status"] = StatusJson(row, 6);
                   visits.push_back(std::move(v));
                 });
  return {{"unit", name}, {"truncated", truncated}, {"visits", visits}};
}

bool Reader::Csv(const std::string& name, const TimeRange& range, size_t limit,
                 std::ostream& out) {
  Session session(*this);
  // Counted before anything is written to out, so that the caller can still answer otherwise;
  // exactly limit records are allowed.
  const std::vector<SqlRow> count = db_->Query(
      "SELECT count(*) FROM records r JOIN units u ON u.serial = r.serial "
      "WHERE u.name = $1 AND r.unix_time >= $2 AND r.unix_time <= $3",
      {name, Int(range.from), Int(range.to)});
  if (!count.empty() && ToInt(count[0][0]) > static_cast<int64_t>(limit))
    return false;
  collect::ExportFilter filter;
  filter.units = {name};
  filter.from = range.from;
  filter.to = range.to;
  std::unique_ptr<collect::Store> store =
      collect::MakeSqlStore(std::make_unique<Borrowed>(*db_), dialect_);
  collect::ExportRecords(*store, filter, collect::ExportFormat::kCsv, out);
  return true;
}

std::map<std::string, UnitFacts> Reader::Facts() {
  Session session(*this);
  std::map<std::string, UnitFacts> units;
  // The last visit's id leads to its row through the key; the sum is the
  // one pass over the visits.
  const std::string duration =
      IsPostgres(url_)
          ? "extract(epoch FROM v.ended_at - v.started_at)"
          : "(julianday(v.ended_at) - julianday(v.started_at)) * 86400.0";
  // SQLite's julianday counts days, so the factor 86400 makes seconds of the difference: 0.25 day
  // is 21600 s.
  db_->QueryEach(
      "SELECT v.unit, v.result, " + duration +
          ", a.stored FROM visits v JOIN (SELECT max(id) AS id, sum(stored) "
          "AS stored FROM visits GROUP BY unit) a ON a.id = v.id",
      {}, [&](const SqlRow& row) {
        UnitFacts& u = units[*row[0]];
        u.up = ToInt(row[1]) == 0;
        // A visit without an end leaves the duration unset; an end before the start, as after a
        // clock change, counts as 0.
        if (row[2])
          u.visitS = std::max(0.0, std::strtod(row[2]->c_str(), nullptr));
        u.recordsStored = ToInt(row[3]);
      });
  db_->QueryEach(
      "SELECT v.unit, s.measuring, s.clock_offset_s FROM status s JOIN "
      "visits v ON v.id = s.visit_id WHERE s.visit_id IN (SELECT "
      "max(s2.visit_id) FROM status s2 JOIN visits v2 ON v2.id = s2.visit_id "
      "GROUP BY v2.unit)",
      {}, [&](const SqlRow& row) {
        UnitFacts& u = units[*row[0]];
        u.measuring = ToBool(row[1]);
        if (row[2]) u.clockOffsetS = ToInt(row[2]);
      });
  // Where the next visit resumes is the newest record: one lookup by the
  // records' key per unit, however long their logs. Written as IN so that
  // SQLite, without statistics, does not scan the records instead.
  std::map<std::string, int64_t> newest;
  const std::vector<std::string> header = LogHeader(true);
  db_->QueryEach(
      "SELECT u.name, r.unix_time, r.code0, r.code1, r.code2, r.code3, "
      "r.code4, r.code5, r.value0, r.value1, r.value2, r.value3, r.value4, "
      "r.relative_code FROM records r JOIN units u ON u.serial = r.serial "
      "WHERE (r.serial, r.slot, r.unix_time) IN (SELECT serial, last_slot, "
      "last_time FROM units)",
      {}, [&](const SqlRow& row) {
        // A name that two serials have had (a unit replaced): the one with
        // the later clock is the one there now.
        const int64_t time = ToInt(row[1]);
        const auto seen = newest.find(*row[0]);
        // With rows at 100 and 200 for one name, the 200 stays whichever comes first; at equal
        // times the first row read stays.
        if (seen != newest.end() && seen->second >= time) return;
        newest[*row[0]] = time;
        UnitFacts& u = units[*row[0]];
        u.lastRecordTime.reset();
        // The invalid-date marker leaves the time unset, but the record's values are still given.
        if (time != INT32_MIN) u.lastRecordTime = time;
        const std::vector<std::string> cells =
            LogCells(StoredRow(row, 2), true);
        // An earlier row of the same name may have left its cells, and the readings of two serials
        // must not mix.
        u.values.clear();
        // Header and cell are paired by index, so both must come from the same converted layout;
        // the first two columns are left out.
        for (size_t c = 2; c < cells.size(); ++c)
          if (!cells[c].empty()) u.values.emplace_back(header[c], cells[c]);
      });
  return units;
}

}  // namespace odu::serve
