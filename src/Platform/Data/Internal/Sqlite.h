// A thin layer over the SQLite C API: one connection with its cache of prepared statements.
// Only the engine's own sources include this header.
#pragma once

#include "Platform/Data/StoreError.h"
#include "Platform/Data/Value.h"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace nova::data::detail {

// Resets a statement (and drops its bindings' borrowed pointers) when the scope ends.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~StatementUse() { sqlite3_reset(stmt_); }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_;
};

class Connection {
 public:
  // Opens (and with `create` makes) the file. Throws StoreError(open_failed).
  Connection(const std::filesystem::path& file, bool create);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* handle() const { return db_; }
  // How many statements the connection has started so far (every run of a prepared statement,
  // every exec and query_text), for tests that check that a read reaches the file no more.
  std::uint64_t statements_run() const { return statements_run_; }

  // Runs statements without results (DDL, pragmas, transaction control).
  void exec(const std::string& sql);
  // Runs a query that answers one text (pragmas); empty when it answers nothing.
  std::string query_text(const std::string& sql);
  // The prepared statement for `sql`, prepared once per connection.
  sqlite3_stmt* statement(const std::string& sql);

  // Steps a statement; true while it gives rows. Throws StoreError(sqlite) on failure.
  bool step(sqlite3_stmt* stmt);
  // Steps a statement that gives no rows.
  void run(sqlite3_stmt* stmt) {
    while (step(stmt)) {
    }
  }

  [[noreturn]] void fail(std::string_view what, int rc) const;

  // Binds one cell; texts and bytes are borrowed until the statement is reset.
  static void bind(sqlite3_stmt* stmt, int index, const Value& value);

 private:
  sqlite3* db_ = nullptr;
  std::uint64_t statements_run_ = 0;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

// Registers the engine's SQL functions on a connection (nova_fold).
void register_functions(sqlite3* db);

}  // namespace nova::data::detail
