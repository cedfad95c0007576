#include "sqlite_connection.h"

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "failure.h"

namespace odu::collect {

namespace {

// Another writer holds the file (a second collector, a reader's
// checkpoint): wait for it this long, then fail the batch.
constexpr int kBusyTimeoutMs = 30000;

std::mutex writers;

// SQLite reads "$1" as a parameter named "$1"; "?" is its anonymous form,
// numbered in order, which is what $1, $2, ... in order say. (Its "?NNN"
// form is found by a linear search per parameter when the statement is
// prepared: slow for inserts of many rows.)
std::string Placeholders(const std::string& sql) {
  std::string out;
  int expected = 1;
  for (size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] != '$' || i + 1 == sql.size() ||
        !std::isdigit(static_cast<unsigned char>(sql[i + 1]))) {
      out += sql[i];
      continue;
    }
    size_t end = i + 1;
    while (end < sql.size() &&
           std::isdigit(static_cast<unsigned char>(sql[end])))
      ++end;
    if (std::stoi(sql.substr(i + 1, end - i - 1)) != expected++)
      throw ToolError("parameters out of order in: " + sql.substr(0, 60));
    out += '?';
    i = end - 1;
  }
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

  // The threads of one collector take turns at the file here rather than
  // in SQLite's busy handler, whose sleeps grow to 100 ms a try.
  void Begin() override {
    std::unique_lock<std::mutex> turn(writers);
    Execute("BEGIN IMMEDIATE", {});
    turn_ = std::move(turn);
  }
  void Commit() override {
    Execute("COMMIT", {});
    turn_ = {};
  }
  void Rollback() override {
    struct Done {
      std::unique_lock<std::mutex>& turn;
      ~Done() { turn = {}; }
    } done{turn_};
    Execute("ROLLBACK", {});
  }

 private:
  sqlite3_stmt* Prepare(const std::string& sql,
                        const std::vector<SqlValue>& params) {
    sqlite3_stmt*& statement = statements_[sql];
    if (!statement) {
      const std::string numbered = Placeholders(sql);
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
  std::unique_lock<std::mutex> turn_;
};

}  // namespace

std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path) {
  return std::make_unique<SqliteConnection>(path, false);
}

std::unique_ptr<SqlConnection> OpenSqliteReadOnly(const std::string& path) {
  return std::make_unique<SqliteConnection>(path, true);
}

}  // namespace odu::collect
