// The store over an SQL connection: one schema and one set of statements
// for both databases, with what differs between them in a Dialect.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sql_connection.h"
#include "store.h"

namespace odu::collect {

struct Dialect {
  // Column types: {ID} a generated key, {TIME} a UTC time, {BIG} a 64-bit
  // integer, {BOOL} a truth value.
  std::string id, time, big, boolean;
  // Seconds since 1970 of a {TIME} column, with {} for the column.
  std::string epochSeconds;
  // Run first in the schema's transaction, so that collectors starting at
  // once upgrade one after the other; empty when Begin already serialises.
  std::string migrationLock;
  // Claims through the server's advisory locks; without them a claim
  // always succeeds (one collector per database).
  bool advisoryLocks = false;
};

std::unique_ptr<Store> MakeSqlStore(std::unique_ptr<SqlConnection> db,
                                    Dialect dialect);

Dialect SqliteDialect();
Dialect PostgresDialect();

// `text` with every `from` replaced by `to`: how a statement takes its
// dialect's words ({TIME}, {} in epochSeconds, ...).
std::string ReplaceAll(std::string text, const std::string& from,
                       const std::string& to);

}  // namespace odu::collect
