// The SQL statements that SQLite connections start while a trace lives, for tests that count
// how often a query runs. SQLite calls an automatic extension on every connection opened after
// the trace was made, and that installs a statement trace (sqlite3_trace_v2) on it; connections
// opened before are not seen. Statements are kept as SQLite gives their text (parameters
// unexpanded), in the order they started on any thread. One trace at a time in a process.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace nova::test {

class SqliteStatementTrace {
 public:
  SqliteStatementTrace() {
    {
      std::lock_guard lock(mutex());
      current() = this;
    }
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&install));
  }
  ~SqliteStatementTrace() {
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&install));
    std::lock_guard lock(mutex());
    current() = nullptr;  // a connection that outlives the trace keeps calling, into nothing
  }
  SqliteStatementTrace(const SqliteStatementTrace&) = delete;
  SqliteStatementTrace& operator=(const SqliteStatementTrace&) = delete;

  // Forgets what has run so far.
  void clear() {
    std::lock_guard lock(mutex());
    statements_.clear();
  }
  // The statements that started so far whose text contains every one of `parts`.
  std::vector<std::string> matching(std::initializer_list<std::string_view> parts) const {
    std::lock_guard lock(mutex());
    std::vector<std::string> found;
    for (const std::string& sql : statements_) {
      bool all = true;
      for (std::string_view part : parts) all = all && sql.find(part) != std::string::npos;
      if (all) found.push_back(sql);
    }
    return found;
  }

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static SqliteStatementTrace*& current() {
    static SqliteStatementTrace* trace = nullptr;
    return trace;
  }
  static int install(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &started, nullptr);
    return SQLITE_OK;
  }
  static int started(unsigned, void*, void*, void* text) {
    const char* sql = static_cast<const char*>(text);
    if (!sql || (sql[0] == '-' && sql[1] == '-')) return 0;  // a trigger's program, not a statement
    std::lock_guard lock(mutex());
    if (current()) current()->statements_.emplace_back(sql);
    return 0;
  }

  std::vector<std::string> statements_;  // under mutex()
};

}  // namespace nova::test
