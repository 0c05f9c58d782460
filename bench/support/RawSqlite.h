// Plain SQLite for the benchmarks' baselines: a store file opened with the engine's journal
// settings, and prepared statements that end the program when they fail (a baseline that
// silently writes nothing would make every comparison meaningless).
#pragma once

#include "Platform/Data/Uuid.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace nova::bench {

// Opens an existing store file as the engine's writer connection has it set up
// (Stack::Impl::open_connection and the Connection it opens): the same open flags (no
// SQLite-side locking: one thread uses it), busy timeout and pragmas, and nothing more.
inline sqlite3* open_raw_store(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", file.c_str(), db ? sqlite3_errmsg(db) : "cannot open");
    std::abort();
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 5000);
  char* message = nullptr;
  if (sqlite3_exec(db,
                   "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = OFF; "
                   "PRAGMA temp_store = MEMORY; PRAGMA cache_size = -8192; PRAGMA wal_autocheckpoint = 8192; "
                   "PRAGMA journal_size_limit = 67108864",
                   nullptr, nullptr, &message) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", file.c_str(), message ? message : "cannot set up");
    std::abort();
  }
  return db;
}

inline sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db));
    std::abort();
  }
  return stmt;
}

// Runs a statement that gives no rows, then resets it.
inline void run(sqlite3_stmt* stmt) {
  if (sqlite3_step(stmt) != SQLITE_DONE) std::abort();
  sqlite3_reset(stmt);
}

// Runs a query, then resets it; the number of rows it gave.
inline int rows_of(sqlite3_stmt* stmt) {
  int rows = 0;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) ++rows;
  if (rc != SQLITE_DONE) std::abort();
  sqlite3_reset(stmt);
  return rows;
}

// The four leading parameters of an engine row: id, a new zguid, createDate and updateDate.
inline void bind_base(sqlite3_stmt* stmt, std::int64_t id, std::int64_t now) {
  const data::UuidBytes uuid = data::new_uuid();
  sqlite3_bind_int64(stmt, 1, id);
  sqlite3_bind_blob(stmt, 2, uuid.data(), 16, SQLITE_TRANSIENT);
  sqlite3_bind_int64(stmt, 3, now);
  sqlite3_bind_int64(stmt, 4, now);
}

// Binds a text that stays alive until the statement has run.
inline void bind_text(sqlite3_stmt* stmt, int index, const std::string& text) {
  sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// The rows of each table of the store file (the engine's bookkeeping tables too; a virtual
// table's rows only through its own tables), read through a connection of its own: what a
// baseline and the code it stands for wrote can be compared table by table.
inline std::map<std::string, std::int64_t> rows_by_table(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
  std::vector<std::string> tables;
  sqlite3_stmt* list = prepare(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND sql NOT LIKE 'CREATE VIRTUAL%'");
  while (sqlite3_step(list) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
  sqlite3_finalize(list);
  std::map<std::string, std::int64_t> rows;
  for (const std::string& table : tables) {
    std::string quoted = "\"";
    for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    sqlite3_stmt* count = prepare(db, "SELECT count(*) FROM " + quoted + "\"");
    rows[table] = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : 0;
    sqlite3_finalize(count);
  }
  sqlite3_close(db);
  return rows;
}

// The rows of every table of the store file, as rows_by_table counts them.
inline std::int64_t rows_in_store(const std::filesystem::path& file) {
  std::int64_t rows = 0;
  for (const auto& [table, count] : rows_by_table(file)) rows += count;
  return rows;
}

}  // namespace nova::bench
