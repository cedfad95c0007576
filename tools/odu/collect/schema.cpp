#include "schema.h"

namespace odu::collect {

namespace {

// Version 1: the tables and their indexes.

// A unit by its serial number, under the name it had at its last
// visit; last_slot and last_time: the newest record of its last
// stored batch, where the next visit resumes.
constexpr char kUnits[] =
    "CREATE TABLE units ("
    " serial TEXT PRIMARY KEY,"
    " name TEXT NOT NULL,"
    " model TEXT NOT NULL,"
    " firmware TEXT NOT NULL,"
    " last_slot INTEGER,"
    " last_time {BIG})";

constexpr char kVisits[] =
    "CREATE TABLE visits ("
    " id {ID},"
    " unit TEXT NOT NULL,"
    " host TEXT NOT NULL,"
    " serial TEXT,"
    " collector TEXT NOT NULL,"
    " started_at {TIME} NOT NULL,"
    " ended_at {TIME} NOT NULL,"
    " result {BIG} NOT NULL,"
    " result_name TEXT NOT NULL,"
    " message TEXT NOT NULL,"
    " first_slot INTEGER,"
    " asked INTEGER,"
    " received INTEGER,"
    " stored INTEGER,"
    " ring_lost {BOOL} NOT NULL)";

constexpr char kVisitsByUnit[] =
    "CREATE INDEX visits_by_unit ON visits (unit, id)";

constexpr char kStatus[] =
    "CREATE TABLE status ("
    " visit_id {BIG} PRIMARY KEY REFERENCES visits (id),"
    " serial TEXT NOT NULL,"
    " unit_time {TIME},"
    " host_time {TIME} NOT NULL,"
    " clock_offset_s {BIG},"
    " measuring {BOOL} NOT NULL,"
    " mode TEXT NOT NULL,"
    " period_s INTEGER NOT NULL,"
    " pfail TEXT NOT NULL,"
    " fan TEXT NOT NULL,"
    " ring_count INTEGER NOT NULL,"
    " ring_head INTEGER NOT NULL,"
    " ring_tail INTEGER NOT NULL,"
    " ring_fill REAL NOT NULL)";

// words: the six records as 48 hexadecimal words, as read.
constexpr char kCalibrations[] =
    "CREATE TABLE calibrations ("
    " id {ID},"
    " serial TEXT NOT NULL REFERENCES units (serial),"
    " visit_id {BIG} NOT NULL REFERENCES visits (id),"
    " read_at {TIME} NOT NULL,"
    " words TEXT NOT NULL)";

constexpr char kCalibrationsBySerial[] =
    "CREATE INDEX calibrations_by_serial ON calibrations (serial, id)";

constexpr char kCalibrationChannels[] =
    "CREATE TABLE calibration_channels ("
    " calibration_id {BIG} NOT NULL REFERENCES calibrations (id),"
    " channel INTEGER NOT NULL,"
    " adjusted_at {TIME},"
    " range_low REAL,"
    " range_high REAL,"
    " offset_value REAL,"
    " gain REAL,"
    " zero_code {BIG} NOT NULL,"
    " checksum {BIG} NOT NULL,"
    " checksum_ok {BOOL} NOT NULL,"
    " PRIMARY KEY (calibration_id, channel))";

// unix_time: the unit's time field as logged (the invalid-date
// marker included); time: the same as a UTC time, NULL for the
// marker. value0..4: converted with calibration_id, NULL when not
// finite.
constexpr char kRecords[] =
    "CREATE TABLE records ("
    " serial TEXT NOT NULL REFERENCES units (serial),"
    " slot INTEGER NOT NULL,"
    " unix_time {BIG} NOT NULL,"
    " time {TIME},"
    " code0 INTEGER NOT NULL, code1 INTEGER NOT NULL,"
    " code2 INTEGER NOT NULL, code3 INTEGER NOT NULL,"
    " code4 INTEGER NOT NULL, code5 INTEGER NOT NULL,"
    " value0 REAL, value1 REAL, value2 REAL, value3 REAL, value4 REAL,"
    " relative_code {BIG} NOT NULL,"
    " visit_id {BIG} NOT NULL REFERENCES visits (id),"
    " calibration_id {BIG} REFERENCES calibrations (id),"
    " PRIMARY KEY (serial, slot, unix_time))";

constexpr char kRecordsByTime[] =
    "CREATE INDEX records_by_time ON records (unix_time)";

}  // namespace

const std::vector<std::vector<std::string>>& SchemaSteps() {
  static const std::vector<std::vector<std::string>> steps = {
      // 0 -> 1
      {kUnits, kVisits, kVisitsByUnit, kStatus, kCalibrations,
       kCalibrationsBySerial, kCalibrationChannels, kRecords, kRecordsByTime},
  };
  return steps;
}

}  // namespace odu::collect
