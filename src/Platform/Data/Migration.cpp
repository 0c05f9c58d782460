#include "Platform/Data/Migration.h"

#include "Platform/Data/Internal/QueryCompiler.h"
#include "Platform/Data/Internal/Schema.h"
#include "Platform/Data/Internal/Sqlite.h"
#include "Platform/Data/StoreError.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace nova::data {

namespace {

constexpr const char* shape_schema = "nova_shape";

// The same statement made in the attached shape schema ("CREATE TABLE x" -> "CREATE TABLE nova_shape.x").
std::string in_shape(const std::string& sql) {
  for (const char* head : {"CREATE UNIQUE INDEX ", "CREATE INDEX ", "CREATE TABLE ", "CREATE VIRTUAL TABLE ", "CREATE TRIGGER "}) {
    const std::string prefix(head);
    if (sql.rfind(prefix, 0) == 0) return prefix + shape_schema + "." + sql.substr(prefix.size());
  }
  throw StoreError(StoreErrorCode::invalid_model, "unexpected schema statement: " + sql);
}

std::vector<std::string> column_texts(detail::Connection& db, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    db.fail("prepare", sqlite3_errcode(db.handle()));
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
  }
  sqlite3_finalize(stmt);
  return out;
}

// Column name -> declared type of a table in a schema.
std::map<std::string, std::string> columns_of(detail::Connection& db, const std::string& schema,
                                              const std::string& table) {
  std::map<std::string, std::string> out;
  sqlite3_stmt* stmt = nullptr;
  const std::string sql = "SELECT name, type FROM pragma_table_info(?, ?)";
  if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    db.fail("prepare", sqlite3_errcode(db.handle()));
  }
  sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 2, schema.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    out[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] =
        reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
  }
  sqlite3_finalize(stmt);
  return out;
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

void migrate_in_transaction(detail::Connection& db, const Model& model, const std::vector<std::string>& statements) {
  // The newer schema made empty in the attached shape schema, to compare with the file.
  for (const std::string& sql : statements) db.exec(in_shape(sql));
  const auto wanted_tables =
      column_texts(db, std::string("SELECT name FROM ") + shape_schema + ".sqlite_master WHERE type = 'table'");
  const auto present = column_texts(db, "SELECT name FROM main.sqlite_master");
  const std::set<std::string> present_names(present.begin(), present.end());

  std::vector<std::string> changes;
  const auto shape_objects = column_texts(
      db, std::string("SELECT name || char(31) || type FROM ") + shape_schema + ".sqlite_master WHERE sql IS NOT NULL");
  std::set<std::string> missing;
  for (const std::string& entry : shape_objects) {
    const std::string name = entry.substr(0, entry.find('\x1f'));
    if (!present_names.count(name)) missing.insert(name);
  }
  // Only additions migrate: a file holding a table or a column the model lacks belongs to
  // another (or a later) version, and opening it could misread its rows.
  const std::set<std::string> wanted(wanted_tables.begin(), wanted_tables.end());
  for (const std::string& table :
       column_texts(db, "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")) {
    if (!wanted.count(table)) {
      throw StoreError(StoreErrorCode::model_mismatch, "the store file has table " + table + " that model " +
                                                           model.name() + " version " + model.version() + " lacks");
    }
    const auto shape = columns_of(db, shape_schema, table);
    for (const auto& [column, type] : columns_of(db, "main", table)) {
      if (!shape.count(column)) {
        throw StoreError(StoreErrorCode::model_mismatch, "the store file has column " + table + "." + column +
                                                             " that model " + model.name() + " version " +
                                                             model.version() + " lacks");
      }
    }
  }
  for (const std::string& table : wanted_tables) {
    if (missing.count(table)) continue;
    const auto have = columns_of(db, "main", table);
    for (const auto& [column, type] : columns_of(db, shape_schema, table)) {
      auto it = have.find(column);
      if (it == have.end()) {
        changes.push_back("ALTER TABLE main." + detail::sql_name(table) + " ADD COLUMN " + detail::sql_name(column) +
                          " " + type);
      } else if (it->second != type) {
        throw StoreError(StoreErrorCode::model_mismatch, "column " + table + "." + column + " changed its type from " +
                                                             it->second + " to " + type);
      }
    }
  }
  // Missing tables first (in schema order), then the columns, then missing indexes, then missing
  // substring indexes with their triggers, filled from the rows already stored.
  std::vector<std::string> creates, indexes, texts;
  for (const std::string& sql : statements) {
    for (const std::string& name : missing) {
      const std::string name_sql = detail::sql_name(name);
      const bool is_table = sql.rfind("CREATE TABLE " + name_sql + " ", 0) == 0;
      const bool is_index = sql.rfind("CREATE INDEX " + name_sql + " ", 0) == 0 ||
                            sql.rfind("CREATE UNIQUE INDEX " + name_sql + " ", 0) == 0;
      const bool is_text = sql.rfind("CREATE VIRTUAL TABLE " + name_sql + " ", 0) == 0 ||
                           sql.rfind("CREATE TRIGGER " + name_sql + " ", 0) == 0;
      if (is_table) creates.push_back(sql);
      if (is_index) indexes.push_back(sql);
      if (is_text) texts.push_back(sql);
    }
  }
  for (const auto& sql : creates) db.exec(sql);
  for (const auto& sql : changes) db.exec(sql);
  for (const auto& sql : indexes) db.exec(sql);
  for (const auto& sql : texts) db.exec(sql);
  for (const TextIndex& text : model.text_indexes()) {
    if (missing.count(text.name)) db.exec(detail::text_index_fill(text));
  }
  db.exec("UPDATE nova_metadata SET value = " + quoted(model.version()) + " WHERE key = 'model_version'");
}

}  // namespace

void migrate_store_file(detail::Connection& db, const Model& model) {
  const bool has_metadata =
      db.query_text("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'nova_metadata'") != "0";
  if (!has_metadata) return;  // a new or foreign file: the schema check decides
  const std::string name = db.query_text("SELECT value FROM nova_metadata WHERE key = 'model_name'");
  if (name != model.name()) {
    throw StoreError(StoreErrorCode::model_mismatch, "the store file was made for model " + name + ", not " + model.name());
  }
  if (db.query_text("SELECT value FROM nova_metadata WHERE key = 'model_version'") == model.version()) return;

  const auto statements = detail::schema_statements(model);
  db.exec(std::string("ATTACH DATABASE ':memory:' AS ") + shape_schema);
  try {
    db.exec("BEGIN IMMEDIATE");
    try {
      migrate_in_transaction(db, model, statements);
      db.exec("COMMIT");
    } catch (...) {
      sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  } catch (...) {
    sqlite3_exec(db.handle(), (std::string("DETACH DATABASE ") + shape_schema).c_str(), nullptr, nullptr, nullptr);
    throw;
  }
  db.exec(std::string("DETACH DATABASE ") + shape_schema);
}

}  // namespace nova::data
