/*
 * Stores visits and what they yielded in an SQL database with one set of statements, taking column
 * types and the few differing expressions from a Dialect. Migrate has to run before any call that
 * reads or writes the tables. Save then writes one visit in a single transaction: the unit, the
 * visit row whose generated id the later rows refer to, the records, and last the resume point
 * that the next visit reads through ResumePoint. Values cross the connection as text, so small
 * helpers convert numbers, flags and times, with NULL for what is absent.
 */
#include "sql_store.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/result_codes.h"
#include "failure.h"
#include "format.h"
#include "schema.h"

namespace odu::collect {

namespace {

// Rows per INSERT: a few thousand parameters, well inside both databases'
// limits, and one round trip per batch rather than per record.
constexpr size_t kRowsPerInsert = 200;
// Has to equal both the column list and the values pushed per row in SaveRecords: 4 + 6 codes + 5
// values + 3 = 18. A full batch thus binds 200 * 18 = 3600 parameters.
constexpr int kRecordColumns = 18;

SqlValue Int(int64_t v) { return std::to_string(v); }
SqlValue Text(const std::string& v) { return v; }
SqlValue Bool(bool v) { return v ? "1" : "0"; }
// NaN and the infinities become NULL, so ToFloat reads all of them back as NaN.
SqlValue Real(float v) {
  if (!std::isfinite(v)) return std::nullopt;
  return FormatFloat(v);
}
// A UTC time at whole seconds; NULL for the invalid-date marker.
SqlValue Time(int64_t seconds) {
  // The range is tested before the cast below, which would otherwise wrap a large value into a
  // plausible but wrong date.
  if (seconds < INT32_MIN || seconds > INT32_MAX || seconds == ODU_TIME_INVALID)
    return std::nullopt;
  // FormatTime's "YYYY-MM-DD HH:MM:SS" as ISO 8601 UTC.
  std::string t = FormatTime(static_cast<int32_t>(seconds));
  t[10] = 'T';
  return t + 'Z';
}
// The milliseconds go in before the closing Z: 1700000000123 gives "2023-11-14T22:13:20Z" from
// Time, then "2023-11-14T22:13:20.123Z".
SqlValue TimeMs(int64_t ms) {
  SqlValue t = Time(ms / 1000);
  if (!t) return t;
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03d",
                static_cast<int>(ms % 1000));
  t->insert(t->size() - 1, fraction);
  return t;
}

// NULL reads as 0, which Migrate relies on for an empty version table. Where NULL and 0 differ in
// meaning, test the value first, as ResumePoint does.
int64_t ToInt(const SqlValue& v) { return v ? std::stoll(*v) : 0; }
float ToFloat(const SqlValue& v) {
  return v ? std::strtof(v->c_str(), nullptr) : std::nanf("");
}

const char* ModeText(int32_t v) { return v ? "L" : "S"; }
const char* PfailText(int32_t v) { return v ? "C" : "H"; }
// Every value other than 0 and 1 is stored as "A", unexpected ones included.
const char* FanText(int32_t v) { return v == 0 ? "H" : v == 1 ? "R" : "A"; }

// Eight 32-bit words per sensor in the host's byte order, eight digits each, so six sensors give
// 384 characters. SaveCalibration compares this text with the stored one: a change of format would
// make every unit's calibration look new.
std::string CalibrationWords(const std::vector<OduSensor>& sensors) {
  std::string words;
  for (const OduSensor& s : sensors) {
    uint32_t w[8];
    std::memcpy(w, &s, sizeof w);
    for (uint32_t word : w) {
      char hex[10];
      std::snprintf(hex, sizeof hex, "%08x", word);
      words += hex;
    }
  }
  return words;
}

// A 64-bit key for the server's advisory locks (FNV-1a of the unit's name).
int64_t ClaimKey(const std::string& unit) {
  // Collectors exclude each other only if they compute the same key, so the prefix and the
  // constants must stay the same across builds that share a database.
  uint64_t h = 0xcbf29ce484222325ull;
  // The unsigned type keeps bytes above 127 from being sign-extended in the XOR, which would
  // change the key.
  for (unsigned char c : "odu collect " + unit) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return static_cast<int64_t>(h);
}

class SqlStore : public Store {
 public:
  SqlStore(std::unique_ptr<SqlConnection> db, Dialect dialect)
      : db_(std::move(db)), dialect_(std::move(dialect)) {}

  void Migrate() override {
    Transaction t(*db_);
    // Taken before the version is read: a second collector waits here, then finds the new version
    // and has no steps left to run.
    if (!dialect_.migrationLock.empty()) db_->Execute(dialect_.migrationLock);
    db_->Execute(
        "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT "
        "NULL)");
    // max() over an empty table answers one row holding NULL, which counts as version 0, so a new
    // database starts at the first step.
    const std::vector<SqlRow> rows =
        db_->Query("SELECT max(version) FROM schema_version");
    const int found = rows.empty() ? 0 : static_cast<int>(ToInt(rows[0][0]));
    const auto& steps = SchemaSteps();
    if (found > static_cast<int>(steps.size()))
      throw ToolError("the database has schema version " +
                      std::to_string(found) + ", newer than this collector's " +
                      std::to_string(steps.size()) + "; use a newer odu");
    // Step i leads from version i to i + 1: with one step, version 0 runs it and version 1 runs
    // nothing. An exception rolls back the tables and the version together.
    for (size_t step = static_cast<size_t>(found); step < steps.size(); ++step)
      for (const std::string& statement : steps[step])
        db_->Execute(Typed(statement));
    if (found < static_cast<int>(steps.size())) {
      // Replaces the old number, so the table holds a single row after an upgrade.
      db_->Execute("DELETE FROM schema_version");
      db_->Execute("INSERT INTO schema_version (version) VALUES ($1)",
                   {Int(static_cast<int64_t>(steps.size()))});
    }
    t.Commit();
  }

  int SchemaVersion() override {
    const std::vector<SqlRow> rows =
        db_->Query("SELECT max(version) FROM schema_version");
    return rows.empty() ? 0 : static_cast<int>(ToInt(rows[0][0]));
  }

  bool Claim(const std::string& unit) override {
    if (!dialect_.advisoryLocks) return true;
    // The lock belongs to the database session, not to a transaction: it outlasts the commit in
    // Save and ends with Release or with the connection. Release must therefore go through the
    // same store.
    const std::vector<SqlRow> rows =
        db_->Query("SELECT pg_try_advisory_lock($1)", {Int(ClaimKey(unit))});
    return !rows.empty() && rows[0][0] && *rows[0][0] == "t";
  }

  void Release(const std::string& unit) override {
    if (dialect_.advisoryLocks)
      db_->Execute("SELECT pg_advisory_unlock($1)", {Int(ClaimKey(unit))});
  }

  std::optional<LogState> ResumePoint(const std::string& serial) override {
    const std::vector<SqlRow> rows = db_->Query(
        "SELECT last_slot, last_time FROM units WHERE serial = $1", {serial});
    // A unit that is known but has no stored batch yet has NULL in both columns and, like an
    // unknown serial, gives no resume point.
    if (rows.empty() || !rows[0][0] || !rows[0][1]) return std::nullopt;
    LogState state;
    state.unit = serial;
    state.slot = static_cast<uint32_t>(ToInt(rows[0][0]));
    state.time = static_cast<int32_t>(ToInt(rows[0][1]));
    return state;
  }

  UnitHistory History(const std::string& unit) override {
    // Enough of the latest visits to count a run of failures up to the
    // longest back-off.
    const std::string started =
        ReplaceAll(dialect_.epochSeconds, "{}", "started_at");
    const std::vector<SqlRow> rows =
        db_->Query("SELECT result, " + started +
                       " FROM visits WHERE unit = $1 ORDER BY id DESC LIMIT 32",
                   {unit});
    UnitHistory history;
    // Rows come newest first and the first success ends the run: results 5, 3, 0, 7 give two
    // failures, with lastFailureMs taken from the row with 5. Start times are read at whole
    // seconds.
    for (const SqlRow& row : rows) {
      const int64_t startedMs = ToInt(row[1]) * 1000;
      if (!history.lastStartedMs) history.lastStartedMs = startedMs;
      if (ToInt(row[0]) == 0) break;
      if (history.failuresInARow++ == 0) history.lastFailureMs = startedMs;
    }
    return history;
  }

  size_t Save(const Visit& v) override {
    Transaction t(*db_);
    std::string serial;
    if (v.status) {
      serial = FixedField(v.status->serial);
      // The update leaves last_slot and last_time alone, so a known unit keeps its resume point
      // even when this visit brings no records.
      db_->Execute(
          "INSERT INTO units (serial, name, model, firmware) VALUES ($1, $2, "
          "$3, $4) ON CONFLICT (serial) DO UPDATE SET name = excluded.name, "
          "model = excluded.model, firmware = excluded.firmware",
          {serial, v.unit, FixedField(v.status->model),
           FixedField(v.status->version)});
    }
    const rv4410::ResultCodeInfo* info = rv4410::FindResultCode(v.result);
    // Without this, first_slot, asked, received and stored remain NULL, which tells a failed visit
    // from one that found nothing new.
    const bool fetched = v.result == 0 && v.status;
    // The visit goes in before its records because they refer to its id. The stored count is known
    // only afterwards and is filled in by the UPDATE below.
    const std::vector<SqlRow> ids = db_->Query(
        "INSERT INTO visits (unit, host, serial, collector, started_at, "
        "ended_at, result, result_name, message, first_slot, asked, received, "
        "ring_lost) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, "
        "$12, $13) RETURNING id",
        {v.unit, v.host, serial.empty() ? SqlValue() : SqlValue(serial),
         v.collector, TimeMs(v.startedMs), TimeMs(v.endedMs), Int(v.result),
         Text(info ? info->name : "UNKNOWN"), v.message,
         fetched ? Int(v.span.start) : SqlValue(),
         fetched ? Int(v.span.count) : SqlValue(),
         fetched ? Int(static_cast<int64_t>(v.rows.size())) : SqlValue(),
         Bool(v.lost)});
    const SqlValue visitId = ids.at(0).at(0);
    if (v.status) SaveStatus(*visitId, serial, v);
    size_t stored = 0;
    if (fetched) {
      SqlValue calibration;
      if (v.calibration)
        calibration = SaveCalibration(*visitId, serial, *v.calibration, v);
      stored = SaveRecords(*visitId, serial, calibration, v.rows);
      // The point moves to the last row received even if all rows were already stored; an empty
      // batch leaves it where it was. Sharing the transaction with the records keeps it from
      // running ahead of them.
      if (!v.rows.empty())
        db_->Execute(
            "UPDATE units SET last_slot = $1, last_time = $2 WHERE serial = "
            "$3",
            {Int(v.rows.back().slot), Int(v.rows.back().raw.time), serial});
      db_->Execute("UPDATE visits SET stored = $1 WHERE id = $2",
                   {Int(static_cast<int64_t>(stored)), visitId});
    }
    t.Commit();
    return stored;
  }

  void Export(const ExportFilter& filter,
              const std::function<void(const StoredRecord&)>& each) override {
    std::string sql =
        "SELECT u.name, r.serial, r.slot, r.unix_time, r.code0, r.code1, "
        "r.code2, r.code3, r.code4, r.code5, r.value0, r.value1, r.value2, "
        "r.value3, r.value4, r.relative_code FROM records r JOIN units u ON "
        "u.serial = r.serial WHERE r.unix_time >= $1 AND r.unix_time <= $2";
    // An open end becomes the extreme 64-bit value, so the statement has the same two parameters
    // with or without bounds.
    std::vector<SqlValue> params = {Int(filter.from.value_or(INT64_MIN)),
                                    Int(filter.to.value_or(INT64_MAX))};
    if (!filter.units.empty()) {
      sql += " AND u.name IN (";
      // The number is taken after the push, as parameters count from 1: two names after the two
      // bounds give "($3, $4)".
      for (size_t i = 0; i < filter.units.size(); ++i) {
        params.push_back(filter.units[i]);
        sql += (i ? ", $" : "$") + std::to_string(params.size());
      }
      sql += ")";
    }
    sql += " ORDER BY r.unix_time, u.name, r.slot";
    // The indexes below follow the SELECT list: 4 to 9 are the codes, 10 to 14 the values, 15 the
    // relative code. Change both together.
    db_->QueryEach(sql, params, [&](const SqlRow& row) {
      StoredRecord r;
      r.unit = row[0].value_or("");
      r.serial = row[1].value_or("");
      r.row.slot = static_cast<uint32_t>(ToInt(row[2]));
      r.row.raw.time = static_cast<int32_t>(ToInt(row[3]));
      r.row.converted.time = r.row.raw.time;
      for (int i = 0; i < 6; ++i)
        r.row.raw.code[i] = static_cast<uint16_t>(ToInt(row[4 + i]));
      for (int i = 0; i < 5; ++i)
        r.row.converted.value[i] = ToFloat(row[10 + i]);
      r.row.converted.relativeCode = static_cast<uint32_t>(ToInt(row[15]));
      each(r);
    });
  }

 private:
  std::string Typed(const std::string& statement) const {
    std::string s = ReplaceAll(statement, "{ID}", dialect_.id);
    s = ReplaceAll(s, "{TIME}", dialect_.time);
    s = ReplaceAll(s, "{BIG}", dialect_.big);
    return ReplaceAll(s, "{BOOL}", dialect_.boolean);
  }

  // Needs v.status to be set. The clock offset is unit minus host, so it is positive when the unit
  // runs ahead, and NULL when the unit's time is invalid.
  void SaveStatus(const std::string& visitId, const std::string& serial,
                  const Visit& v) {
    const OduStatus& s = *v.status;
    const bool clockValid = s.time != ODU_TIME_INVALID;
    // Limits only the fill ratio, to between 0 and 1; ring_count keeps the number the unit
    // reported.
    const int32_t held = std::clamp<int32_t>(s.count, 0, LogRingSize);
    db_->Execute(
        "INSERT INTO status (visit_id, serial, unit_time, host_time, "
        "clock_offset_s, measuring, mode, period_s, pfail, fan, ring_count, "
        "ring_head, ring_tail, ring_fill) VALUES ($1, $2, $3, $4, $5, $6, $7, "
        "$8, $9, $10, $11, $12, $13, $14)",
        {visitId, serial, Time(s.time), Time(v.statusHostTime),
         clockValid ? Int(int64_t{s.time} - v.statusHostTime) : SqlValue(),
         Bool(s.measurement != 0), Text(ModeText(s.mode)), Int(s.period),
         Text(PfailText(s.pfail)), Text(FanText(s.fan)), Int(s.count),
         Int(s.head), Int(s.tail),
         Text(FormatFloat(static_cast<float>(held) / LogRingSize))});
  }

  // The id of the unit's calibration: the stored one when it has not
  // changed, else a new one.
  SqlValue SaveCalibration(const std::string& visitId,
                           const std::string& serial,
                           const std::vector<OduSensor>& sensors,
                           const Visit& v) {
    const std::string words = CalibrationWords(sensors);
    const std::vector<SqlRow> latest = db_->Query(
        "SELECT id, words FROM calibrations WHERE serial = $1 ORDER BY id "
        "DESC LIMIT 1",
        {serial});
    // Only the newest calibration is compared, so a unit that goes from A to B and back to A gets
    // three rows, in the order they were in force.
    if (!latest.empty() && latest[0][1] == words) return latest[0][0];
    const std::vector<SqlRow> ids = db_->Query(
        "INSERT INTO calibrations (serial, visit_id, read_at, words) VALUES "
        "($1, $2, $3, $4) RETURNING id",
        {serial, visitId, TimeMs(v.endedMs), words});
    const SqlValue id = ids.at(0).at(0);
    for (size_t c = 0; c < sensors.size(); ++c) {
      const OduSensor& s = sensors[c];
      // An adjustTime of 0 is stored as NULL rather than as 1970. A sensor whose checksum fails is
      // kept too, with checksum_ok false.
      db_->Execute(
          "INSERT INTO calibration_channels (calibration_id, channel, "
          "adjusted_at, range_low, range_high, offset_value, gain, zero_code, "
          "checksum, checksum_ok) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, "
          "$10)",
          {id, Int(static_cast<int64_t>(c)),
           s.adjustTime ? Time(s.adjustTime) : SqlValue(), Real(s.rangeLow),
           Real(s.rangeHigh), Real(s.offset), Real(s.gain), Int(s.zeroCode),
           Int(s.checksum), Bool(odu_CheckSensorSum(&s) == 0)});
    }
    return id;
  }

  size_t SaveRecords(const std::string& visitId, const std::string& serial,
                     const SqlValue& calibration,
                     const std::vector<LogRow>& rows) {
    size_t stored = 0;
    std::vector<SqlValue> params;
    for (size_t first = 0; first < rows.size(); first += kRowsPerInsert) {
      // 450 rows go out as 200, 200 and 50; no rows means no statement.
      const size_t n = std::min(kRowsPerInsert, rows.size() - first);
      // The text depends only on n, so full batches share one statement, which the SQLite
      // connection prepares once and reuses.
      std::string sql =
          "INSERT INTO records (serial, slot, unix_time, time, code0, code1, "
          "code2, code3, code4, code5, value0, value1, value2, value3, "
          "value4, relative_code, visit_id, calibration_id) VALUES ";
      params.clear();
      for (size_t i = 0; i < n; ++i) {
        const LogRow& r = rows[first + i];
        sql += i ? ", (" : "(";
        // Numbers run on across rows: the second row starts at $19. They must stay consecutive, as
        // the SQLite connection rejects parameters out of order.
        for (int c = 0; c < kRecordColumns; ++c)
          sql += (c ? ", $" : "$") + std::to_string(i * kRecordColumns +
                                                    static_cast<size_t>(c) + 1);
        sql += ")";
        // From here to the calibration, the pushes must keep the order of the column list above.
        params.push_back(serial);
        params.push_back(Int(r.slot));
        params.push_back(Int(r.raw.time));
        params.push_back(Time(r.raw.time));
        for (uint16_t code : r.raw.code) params.push_back(Int(code));
        // A missing value is NULL, as `odu log` leaves its cell empty (the
        // relative code's absence shows in code5).
        for (int c = 0; c < 5; ++c) {
          const std::optional<float> value = ConvertedValue(r, c);
          params.push_back(value ? Real(*value) : std::nullopt);
        }
        params.push_back(Int(r.converted.relativeCode));
        params.push_back(visitId);
        params.push_back(calibration);
      }
      // A record fetched again is skipped and not counted, while a slot reused at another time has
      // a new key and is added.
      sql += " ON CONFLICT (serial, slot, unix_time) DO NOTHING";
      stored += static_cast<size_t>(db_->Execute(sql, params));
    }
    return stored;
  }

  std::unique_ptr<SqlConnection> db_;
  Dialect dialect_;
};

}  // namespace

// Takes over the connection, whose database the dialect must match. The tables are not touched
// until Migrate is called.
std::unique_ptr<Store> MakeSqlStore(std::unique_ptr<SqlConnection> db,
                                    Dialect dialect) {
  return std::make_unique<SqlStore>(std::move(db), std::move(dialect));
}

// migrationLock stays empty because the SQLite connection's Begin already takes the write lock,
// and advisoryLocks stays false, so Claim always succeeds.
Dialect SqliteDialect() {
  Dialect d;
  // Exactly this type makes the column an alias of SQLite's rowid, which is what generates the
  // ids.
  d.id = "INTEGER PRIMARY KEY";
  d.time = "TEXT";
  d.big = "INTEGER";
  d.boolean = "INTEGER";
  d.epochSeconds = "CAST(strftime('%s', {}) AS INTEGER)";
  return d;
}

Dialect PostgresDialect() {
  Dialect d;
  d.id = "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
  d.time = "TIMESTAMPTZ";
  d.big = "BIGINT";
  d.boolean = "BOOLEAN";
  d.epochSeconds = "CAST(extract(epoch FROM {}) AS BIGINT)";
  // This lock is bound to the transaction and ends with its commit or rollback, so Migrate has no
  // unlock.
  d.migrationLock = "SELECT pg_advisory_xact_lock(4410)";
  d.advisoryLocks = true;
  return d;
}

std::string ReplaceAll(std::string text, const std::string& from,
                       const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // expanded again. `from` must not be empty, or the loop would never end.
  for (size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace odu::collect
