#include "Platform/Data/Internal/Schema.h"

#include "Platform/Data/Internal/QueryCompiler.h"
#include "Platform/Data/StoreError.h"

namespace nova::data::detail {

namespace {

const char* column_type(const Column& c) {
  if (c.attribute && !c.fold && c.attribute->encrypted()) return "BLOB";
  switch (c.type) {
    case AttributeType::string: return "TEXT";
    case AttributeType::data:
    case AttributeType::uuid: return "BLOB";
    case AttributeType::real: return "REAL";
    default: return "INTEGER";
  }
}

}  // namespace

std::vector<std::string> schema_statements(const Model& model) {
  std::vector<std::string> out;
  out.push_back("CREATE TABLE nova_metadata (key TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID");
  out.push_back("CREATE TABLE nova_sequence (name TEXT PRIMARY KEY, last INTEGER NOT NULL) WITHOUT ROWID");
  for (const auto& table : model.tables()) {
    std::string sql = "CREATE TABLE " + sql_name(table->name) + " (id INTEGER PRIMARY KEY, kind INTEGER NOT NULL";
    for (const Column& c : table->columns) sql += ", " + sql_name(c.name) + " " + column_type(c);
    out.push_back(sql + ")");
  }
  for (const auto& join : model.joins()) {
    out.push_back("CREATE TABLE " + sql_name(join->name) +
                  " (source INTEGER NOT NULL, target INTEGER NOT NULL, PRIMARY KEY (source, target)) WITHOUT ROWID");
    out.push_back("CREATE INDEX " + sql_name(join->name + "_target") + " ON " + sql_name(join->name) + " (target, source)");
  }
  for (const Index& index : model.indexes()) {
    std::string sql = std::string(index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + sql_name(index.name) +
                      " ON " + sql_name(index.table->name) + " (";
    for (size_t i = 0; i < index.columns.size(); ++i) {
      const int c = index.columns[i];
      sql += (i ? ", " : "") + sql_name(c == Index::id_column ? std::string("id") : index.table->columns[c].name);
    }
    sql += ")";
    if (index.skip_nulls) sql += " WHERE " + sql_name(index.table->columns[index.columns.front()].name) + " IS NOT NULL";
    out.push_back(sql);
  }
  for (const TextIndex& text : model.text_indexes()) {
    for (std::string& sql : text_index_statements(text)) out.push_back(std::move(sql));
  }
  return out;
}

namespace {

// nova_text_grams(new."a__fold", new."b__fold", …) for the row of a trigger.
std::string grams_of(const TextIndex& text, const char* row) {
  std::string call = "nova_text_grams(";
  for (std::size_t i = 0; i < text.attributes.size(); ++i) {
    call += (i ? ", " : "") + std::string(row) + "." + sql_name(text.attributes[i]->name + "__fold");
  }
  return call + ")";
}

}  // namespace

std::vector<std::string> text_index_statements(const TextIndex& text) {
  const std::string fts = sql_name(text.name);
  const std::string table = sql_name(text.table->name);
  const std::string add = "INSERT INTO " + fts + "(rowid, grams) VALUES (new.id, " + grams_of(text, "new") + "); ";
  const std::string remove =
      "INSERT INTO " + fts + "(" + fts + ", rowid, grams) VALUES ('delete', old.id, " + grams_of(text, "old") + "); ";
  std::string columns, changed;
  for (const Attribute* a : text.attributes) {
    const std::string column = sql_name(a->name + "__fold");
    columns += (columns.empty() ? "" : ", ") + column;
    changed += (changed.empty() ? "" : " OR ") + ("old." + column + " IS NOT new." + column);
  }
  return {
      "CREATE VIRTUAL TABLE " + fts +
          " USING fts5(grams, content='', columnsize=0, detail='none', tokenize='trigram case_sensitive 1')",
      "CREATE TRIGGER " + sql_name(text.name + "_insert") + " AFTER INSERT ON " + table + " BEGIN " + add + "END",
      "CREATE TRIGGER " + sql_name(text.name + "_delete") + " AFTER DELETE ON " + table + " BEGIN " + remove + "END",
      "CREATE TRIGGER " + sql_name(text.name + "_update") + " AFTER UPDATE OF " + columns + " ON " + table + " WHEN " +
          changed + " BEGIN " + remove + add + "END",
  };
}

std::string text_index_fill(const TextIndex& text) {
  std::string grams = grams_of(text, "t");
  return "INSERT INTO " + sql_name(text.name) + "(rowid, grams) SELECT t.id, " + grams + " FROM " +
         sql_name(text.table->name) + " AS t";
}

void prepare_file(Connection& db, const Model& model) {
  db.exec("BEGIN IMMEDIATE");
  try {
    const bool has_metadata =
        db.query_text("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'nova_metadata'") != "0";
    if (!has_metadata) {
      if (db.query_text("SELECT count(*) FROM sqlite_master WHERE type = 'table'") != "0") {
        throw StoreError(StoreErrorCode::model_mismatch, "the file holds tables of another program");
      }
      for (const std::string& sql : schema_statements(model)) db.exec(sql);
      sqlite3_stmt* stmt = db.statement("INSERT INTO nova_metadata (key, value) VALUES (?, ?)");
      for (const auto& [key, value] : {std::pair<std::string, std::string>{"model_name", model.name()},
                                       std::pair<std::string, std::string>{"model_version", model.version()}}) {
        StatementUse use(stmt);
        sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, value.c_str(), -1, SQLITE_TRANSIENT);
        db.run(stmt);
      }
    } else {
      const std::string name = db.query_text("SELECT value FROM nova_metadata WHERE key = 'model_name'");
      const std::string version = db.query_text("SELECT value FROM nova_metadata WHERE key = 'model_version'");
      if (name != model.name() || version != model.version()) {
        throw StoreError(StoreErrorCode::model_mismatch, "the store file was made for model " + name + " version " +
                                                             version + ", not " + model.name() + " version " +
                                                             model.version());
      }
    }
    db.exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace nova::data::detail
