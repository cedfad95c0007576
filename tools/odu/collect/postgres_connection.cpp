#include "postgres_connection.h"

#include <libpq-fe.h>

#include <memory>

#include "failure.h"

namespace odu::collect {

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Parameters as libpq wants them: text, NULL for SQL NULL, types left to
// the server.
struct Params {
  explicit Params(const std::vector<SqlValue>& values) {
    for (const SqlValue& v : values)
      pointers.push_back(v ? v->c_str() : nullptr);
  }
  int count() const { return static_cast<int>(pointers.size()); }
  std::vector<const char*> pointers;
};

class PostgresConnection : public SqlConnection {
 public:
  explicit PostgresConnection(const std::string& uri) {
    // Bounds on connecting and on a server that vanishes mid-statement
    // (keep-alives, unacknowledged data), unless the URI gives its own.
    const char* keys[] = {"connect_timeout",  "keepalives",
                          "keepalives_idle",  "keepalives_interval",
                          "keepalives_count", "tcp_user_timeout",
                          "dbname",           nullptr};
    const char* values[] = {"10", "1",     "30",        "10",
                            "3",  "60000", uri.c_str(), nullptr};
    db_ = PQconnectdbParams(keys, values, 1);
    if (!db_ || PQstatus(db_) != CONNECTION_OK) {
      const std::string why = db_ ? PQerrorMessage(db_) : "out of memory";
      PQfinish(db_);
      db_ = nullptr;
      throw ToolError("cannot connect to the database: " + Trim(why));
    }
    Execute("SET client_min_messages = warning", {});
    // A row another collector holds is waited for this long, as SQLite's
    // busy time-out, then the batch fails and is fetched again next visit.
    Execute("SET lock_timeout = '30s'", {});
  }
  ~PostgresConnection() override { PQfinish(db_); }

  int64_t Execute(const std::string& sql,
                  const std::vector<SqlValue>& params) override {
    const Params p(params);
    Result r(PQexecParams(db_, sql.c_str(), p.count(), nullptr,
                          p.pointers.data(), nullptr, nullptr, 0),
             &PQclear);
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(sql);
    const char* changed = PQcmdTuples(r.get());
    return changed && *changed ? std::stoll(changed) : 0;
  }

  void QueryEach(const std::string& sql, const std::vector<SqlValue>& params,
                 const std::function<void(const SqlRow&)>& each) override {
    const Params p(params);
    if (!PQsendQueryParams(db_, sql.c_str(), p.count(), nullptr,
                           p.pointers.data(), nullptr, nullptr, 0))
      Fail(sql);
    // One row in memory at a time, however large the answer.
    PQsetSingleRowMode(db_);
    bool failed = false;
    std::string why;
    std::exception_ptr stopped;
    while (PGresult* raw = PQgetResult(db_)) {
      Result r(raw, &PQclear);
      const ExecStatusType status = PQresultStatus(raw);
      if (status == PGRES_SINGLE_TUPLE && !stopped) {
        SqlRow row(static_cast<size_t>(PQnfields(raw)));
        for (int i = 0; i < PQnfields(raw); ++i) {
          if (!PQgetisnull(raw, 0, i))
            row[static_cast<size_t>(i)] =
                std::string(PQgetvalue(raw, 0, i),
                            static_cast<size_t>(PQgetlength(raw, 0, i)));
        }
        try {
          each(row);
        } catch (...) {
          // The rest of the answer is read and dropped: the connection
          // must be idle again before its next statement.
          stopped = std::current_exception();
        }
      } else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK &&
                 status != PGRES_SINGLE_TUPLE) {
        failed = true;
        why = PQresultErrorMessage(raw);
      }
    }
    if (stopped) std::rethrow_exception(stopped);
    if (failed) throw ToolError("database: " + Trim(why));
  }

  void Begin() override { Execute("BEGIN", {}); }

 private:
  static std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
      text.pop_back();
    return text;
  }

  [[noreturn]] void Fail(const std::string& sql) {
    throw ToolError("database: " + Trim(PQerrorMessage(db_)) +
                    " (in: " + sql.substr(0, 60) + ")");
  }

  PGconn* db_ = nullptr;
};

}  // namespace

std::unique_ptr<SqlConnection> OpenPostgres(const std::string& uri) {
  return std::make_unique<PostgresConnection>(uri);
}

}  // namespace odu::collect
