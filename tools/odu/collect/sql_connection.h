// The little of a database connection that the store needs: statements
// with $1, $2, ... parameters, passed and read back as text (NULL as
// nothing), and transactions.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace odu::collect {

using SqlValue = std::optional<std::string>;
using SqlRow = std::vector<SqlValue>;

class SqlConnection {
 public:
  virtual ~SqlConnection() = default;

  // One statement; answers the number of rows it inserted, changed or
  // deleted. Throws ToolError with the database's message.
  virtual int64_t Execute(const std::string& sql,
                          const std::vector<SqlValue>& params = {}) = 0;
  // Rows one at a time, so that a large answer needs no more memory than
  // one row.
  virtual void QueryEach(const std::string& sql,
                         const std::vector<SqlValue>& params,
                         const std::function<void(const SqlRow&)>& each) = 0;

  // A write transaction; SQLite takes its write lock at once, so that two
  // writers wait for each other instead of failing on upgrade.
  virtual void Begin() = 0;
  virtual void Commit() { Execute("COMMIT"); }
  virtual void Rollback() { Execute("ROLLBACK"); }

  std::vector<SqlRow> Query(const std::string& sql,
                            const std::vector<SqlValue>& params = {}) {
    std::vector<SqlRow> rows;
    QueryEach(sql, params, [&](const SqlRow& row) { rows.push_back(row); });
    return rows;
  }
};

// Rolls back unless committed: a batch cut short by an exception leaves
// nothing behind.
class Transaction {
 public:
  explicit Transaction(SqlConnection& db) : db_(db) { db_.Begin(); }
  ~Transaction() {
    if (open_) {
      try {
        db_.Rollback();
      } catch (...) {
        // The connection is gone; the server rolls back on its own.
      }
    }
  }
  void Commit() {
    db_.Commit();
    open_ = false;
  }

 private:
  SqlConnection& db_;
  bool open_ = true;
};

}  // namespace odu::collect
