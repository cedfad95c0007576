/*
 * Chooses the database from the URL and pairs its connection with the matching dialect; creating
 * the tables is left to the caller, through Migrate.
 */
#include "store.h"

#include "failure.h"
#include "postgres_connection.h"
#include "sql_store.h"
#include "sqlite_connection.h"

namespace odu::collect {

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::unique_ptr<Store> OpenStore(const std::string& url) {
  if (StartsWith(url, "postgresql://") || StartsWith(url, "postgres://"))
    return MakeSqlStore(OpenPostgres(url), PostgresDialect());
  std::string path = url;
  if (StartsWith(url, "sqlite:")) path = url.substr(7);
  if (path.empty() || path.find("://") != std::string::npos)
    throw UsageError("--db wants sqlite:PATH or postgresql://..., not " + url);
  return MakeSqlStore(OpenSqlite(path), SqliteDialect());
}

}  // namespace odu::collect
