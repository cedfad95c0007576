#include "sqlite_connection.h"

#include <sqlite3.h>

#include <filesystem>
#include <map>

#include "../failure.h"

namespace odu::collect {

namespace {

// Another writer holds the file (a second collector, a reader's
// checkpoint): wait for it this long, then fail the batch.
constexpr int kBusyTimeoutMs = 30000;

// SQLite reads "$1" as a parameter named "$1"; "?1" is its numbered form,
// the same index the PostgreSQL text gives.
std::string NumberedParameters(const std::string& sql) {
  std::string out = sql;
  for (size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i] == '$' && std::isdigit(static_cast<unsigned char>(out[i + 1])))
      out[i] = '?';
  return out;
}

class SqliteConnection : public SqlConnection {
 public:
  SqliteConnection(const std::string& path, bool readOnly) : path_(path) {
    const std::filesystem::path folder =
        std::filesystem::path(path).parent_path();
    std::error_code ignored;
    if (!folder.empty() && !readOnly)
      std::filesystem::create_directories(folder, ignored);
    const int access = readOnly ? SQLITE_OPEN_READONLY
                                : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(path.c_str(), &db_, access | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw ToolError("cannot open the database " + path + ": " + why);
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (readOnly) {
      // Refused by SQLite itself, whatever statement comes.
      Execute("PRAGMA query_only=ON", {});
      return;
    }
    // WAL: readers (export, a dashboard) never block the collector. FULL:
    // a committed batch survives a power cut, not only a killed process.
    Execute("PRAGMA journal_mode=WAL", {});
    Execute("PRAGMA synchronous=FULL", {});
    Execute("PRAGMA foreign_keys=ON", {});
  }

  ~SqliteConnection() override {
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
  }

  int64_t Execute(const std::string& sql,
                  const std::vector<SqlValue>& params) override {
    sqlite3_stmt* statement = Prepare(sql, params);
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    Finish(statement, step, sql);
    return sqlite3_changes(db_);
  }

  void QueryEach(const std::string& sql, const std::vector<SqlValue>& params,
                 const std::function<void(const SqlRow&)>& each) override {
    sqlite3_stmt* statement = Prepare(sql, params);
    int step;
    SqlRow row(static_cast<size_t>(sqlite3_column_count(statement)));
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
      for (size_t i = 0; i < row.size(); ++i) {
        const int column = static_cast<int>(i);
        if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
          row[i].reset();
        } else {
          const unsigned char* text = sqlite3_column_text(statement, column);
          row[i] = std::string(
              reinterpret_cast<const char*>(text),
              static_cast<size_t>(sqlite3_column_bytes(statement, column)));
        }
      }
      try {
        each(row);
      } catch (...) {
        sqlite3_reset(statement);
        throw;
      }
    }
    Finish(statement, step, sql);
  }

  void Begin() override { Execute("BEGIN IMMEDIATE", {}); }

 private:
  sqlite3_stmt* Prepare(const std::string& sql,
                        const std::vector<SqlValue>& params) {
    sqlite3_stmt*& statement = statements_[sql];
    if (!statement) {
      const std::string numbered = NumberedParameters(sql);
      if (sqlite3_prepare_v2(db_, numbered.c_str(), -1, &statement, nullptr) !=
          SQLITE_OK) {
        statements_.erase(sql);
        Fail(sql);
      }
    }
    sqlite3_clear_bindings(statement);
    for (size_t i = 0; i < params.size(); ++i) {
      const int index = static_cast<int>(i + 1);
      const int r = params[i]
                        ? sqlite3_bind_text(statement, index, params[i]->data(),
                                            static_cast<int>(params[i]->size()),
                                            SQLITE_TRANSIENT)
                        : sqlite3_bind_null(statement, index);
      if (r != SQLITE_OK) Fail(sql);
    }
    return statement;
  }

  void Finish(sqlite3_stmt* statement, int step, const std::string& sql) {
    sqlite3_reset(statement);
    if (step != SQLITE_DONE) Fail(sql);
  }

  [[noreturn]] void Fail(const std::string& sql) {
    throw ToolError("database " + path_ + ": " + sqlite3_errmsg(db_) +
                    " (in: " + sql.substr(0, 60) + ")");
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path) {
  return std::make_unique<SqliteConnection>(path, false);
}

std::unique_ptr<SqlConnection> OpenSqliteReadOnly(const std::string& path) {
  return std::make_unique<SqliteConnection>(path, true);
}

}  // namespace odu::collect
