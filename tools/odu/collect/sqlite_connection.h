#pragma once

#include <memory>
#include <string>

#include "sql_connection.h"

namespace odu::collect {

// A connection to an SQLite file, made with its folder when missing.
std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path);
// A connection that can only read, to a file that must exist.
std::unique_ptr<SqlConnection> OpenSqliteReadOnly(const std::string& path);

}  // namespace odu::collect
