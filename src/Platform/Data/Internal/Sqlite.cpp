#include "Platform/Data/Internal/Sqlite.h"

#include "Platform/Data/Internal/Folding.h"
#include "Platform/Data/Internal/TextGrams.h"

#include <string_view>
#include <variant>
#include <vector>

namespace nova::data::detail {

Connection::Connection(const std::filesystem::path& file, bool create) {
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (create) flags |= SQLITE_OPEN_CREATE;
  int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string text = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    throw StoreError(StoreErrorCode::open_failed, "cannot open store file " + file.string() + ": " + text, rc);
  }
  sqlite3_extended_result_codes(db_, 1);
  register_functions(db_);
}

Connection::~Connection() {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  if (db_) sqlite3_close_v2(db_);
}

void Connection::fail(std::string_view what, int rc) const {
  std::string text(what);
  text += ": ";
  text += sqlite3_errmsg(db_);
  throw StoreError(StoreErrorCode::sqlite, text, sqlite3_extended_errcode(db_) ? sqlite3_extended_errcode(db_) : rc);
}

void Connection::exec(const std::string& sql) {
  ++statements_run_;
  char* message = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw StoreError(StoreErrorCode::sqlite, "store statement failed: " + text, sqlite3_extended_errcode(db_));
  }
}

std::string Connection::query_text(const std::string& sql) {
  ++statements_run_;
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
  if (rc != SQLITE_OK) fail("cannot prepare store query", rc);
  std::string result;
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    if (const unsigned char* text = sqlite3_column_text(stmt, 0)) result = reinterpret_cast<const char*>(text);
  } else if (rc != SQLITE_DONE) {
    sqlite3_finalize(stmt);
    fail("store query failed", rc);
  }
  sqlite3_finalize(stmt);
  return result;
}

sqlite3_stmt* Connection::statement(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                              nullptr);
  if (rc != SQLITE_OK) fail("cannot prepare store statement", rc);
  statements_.emplace(sql, stmt);
  return stmt;
}

bool Connection::step(sqlite3_stmt* stmt) {
  if (!sqlite3_stmt_busy(stmt)) ++statements_run_;
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail("store statement failed", rc);
}

void Connection::bind(sqlite3_stmt* stmt, int index, const Value& value) {
  switch (value.index()) {
    case 0: sqlite3_bind_null(stmt, index); break;
    case 1: sqlite3_bind_int64(stmt, index, std::get<std::int64_t>(value)); break;
    case 2: sqlite3_bind_double(stmt, index, std::get<double>(value)); break;
    case 3: {
      const auto& s = std::get<std::string>(value);
      sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
      break;
    }
    case 4: {
      const auto& b = std::get<Bytes>(value);
      sqlite3_bind_blob(stmt, index, b.empty() ? "" : static_cast<const void*>(b.data()), static_cast<int>(b.size()),
                        SQLITE_STATIC);
      break;
    }
    case 5: {
      const auto& u = std::get<UuidBytes>(value);
      sqlite3_bind_blob(stmt, index, u.data(), static_cast<int>(u.size()), SQLITE_STATIC);
      break;
    }
  }
}

namespace {

// nova_fold(text, mode): the text folded as the engine folds query arguments.
void fold_function(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  int size = sqlite3_value_bytes(argv[0]);
  auto mode = static_cast<unsigned>(sqlite3_value_int(argv[1]));
  std::string folded = fold_text(std::string_view(text ? text : "", static_cast<size_t>(size)), mode);
  sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

// nova_text_grams(text, …): the substring index's document of a row's folded texts.
void text_grams_function(sqlite3_context* context, int argc, sqlite3_value** argv) {
  std::vector<std::string_view> texts;
  for (int i = 0; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) continue;
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
    texts.emplace_back(text ? text : "", static_cast<size_t>(sqlite3_value_bytes(argv[i])));
  }
  const std::string doc = text_grams_document(texts);
  sqlite3_result_text(context, doc.data(), static_cast<int>(doc.size()), SQLITE_TRANSIENT);
}

}  // namespace

void register_functions(sqlite3* db) {
  sqlite3_create_function_v2(db, "nova_fold", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                             &fold_function, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "nova_text_grams", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                             &text_grams_function, nullptr, nullptr, nullptr);
}

}  // namespace nova::data::detail
