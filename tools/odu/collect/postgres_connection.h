#pragma once

#include <memory>
#include <string>

#include "sql_connection.h"

namespace odu::collect {

// A connection to a PostgreSQL server by its URI (postgresql://...).
std::unique_ptr<SqlConnection> OpenPostgres(const std::string& uri);

}  // namespace odu::collect
