// The collector's database as a test reads it: its own SQL through the
// tool's connections, rows as text.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "collect/postgres_connection.h"
#include "collect/sqlite_connection.h"

namespace odu::testing {

inline std::unique_ptr<collect::SqlConnection> Connect(const std::string& url) {
  if (url.rfind("postgresql://", 0) == 0) return collect::OpenPostgres(url);
  return collect::OpenSqlite(url.substr(url.find(':') + 1));
}

// Every row of the query, its columns joined by spaces (NULL as "-").
inline std::vector<std::string> Rows(const std::string& url,
                                     const std::string& sql) {
  std::vector<std::string> rows;
  Connect(url)->QueryEach(sql, {}, [&](const collect::SqlRow& row) {
    std::string text;
    for (size_t i = 0; i < row.size(); ++i)
      text += (i ? " " : "") + row[i].value_or("-");
    rows.push_back(text);
  });
  return rows;
}

// The stored records as Fleet::Ring shows them.
inline std::multiset<std::string> StoredRecords(const std::string& url) {
  std::multiset<std::string> rows;
  for (const std::string& row :
       Rows(url,
            "SELECT serial, slot, unix_time, code0, code1, code2, code3, "
            "code4, code5 FROM records"))
    rows.insert(row);
  return rows;
}

// Everything a visit leaves that a rerun must reproduce: records with
// their converted values, resume points, calibrations.
inline std::vector<std::string> Content(const std::string& url) {
  std::vector<std::string> all = Rows(
      url,
      "SELECT r.serial, slot, unix_time, time, code0, code1, code2, code3, "
      "code4, code5, value0, value1, value2, value3, value4, relative_code, "
      "c.words FROM records r LEFT JOIN calibrations c ON c.id = "
      "r.calibration_id ORDER BY r.serial, slot, unix_time");
  for (const std::string& row :
       Rows(url,
            "SELECT serial, name, model, firmware, last_slot, last_time FROM "
            "units ORDER BY serial"))
    all.push_back(row);
  return all;
}

}  // namespace odu::testing
