// Setting attributes of every matching row with one UPDATE statement, without loading objects.
#include "Platform/Data/BatchUpdate.h"
#include "Platform/Data/Internal/TransactionImpl.h"
#include "Platform/Data/StoreError.h"

namespace nova::data::detail {

std::size_t TransactionImpl::update_all(const FetchRequest& request,
                                        const std::vector<std::pair<std::string, Value>>& values) {
  require_write();
  const Entity& entity = resolve_entity(request);
  const Table* table = entity.table();
  if (!table) throw StoreError(StoreErrorCode::invalid_query, "entity " + entity.name() + " has no table");
  if (values.empty()) return 0;
  std::vector<int> columns;
  std::string sets;
  for (const auto& [name, value] : values) {
    const Attribute* attribute = entity.attribute(name);
    if (!attribute) throw StoreError(StoreErrorCode::invalid_query, "entity " + entity.name() + " has no attribute " + name);
    if (attribute->encrypted() || attribute->folded()) {
      throw StoreError(StoreErrorCode::misuse, "attribute " + name + " cannot be set without loading its objects");
    }
    columns.push_back(attribute->column);
    sets += (sets.empty() ? "" : ", ") + sql_name(table->columns[static_cast<size_t>(attribute->column)].name) + " = ?";
  }
  const QueryPlan q = compile_fetch(entity, request, QueryShape::sort_keys, false);
  // The rows the statement reads and the one it writes hold every pending change first.
  std::vector<const Table*> tables = q.tables;
  tables.push_back(table);
  flush_for(tables, q.join_tables);
  sqlite3_stmt* stmt = connection_.db.statement("UPDATE " + sql_name(table->name) + " SET " + sets + " WHERE id IN (" +
                                                q.sql + ") RETURNING id");
  StatementUse use(stmt);
  int index = 1;
  for (const auto& entry : values) Connection::bind(stmt, index++, entry.second);
  for (const Value& param : q.params) Connection::bind(stmt, index++, param);
  std::size_t updated = 0;
  while (connection_.db.step(stmt)) {
    ++updated;
    // Objects this transaction has loaded read the stored values from now on.
    ObjectState* s = find_state(*table, sqlite3_column_int64(stmt, 0));
    if (!s || !s->loaded || s->deleted) continue;
    for (size_t i = 0; i < columns.size(); ++i) s->cells[static_cast<size_t>(columns[i])] = values[i].second;
  }
  return updated;
}

}  // namespace nova::data::detail

namespace nova::data {

std::size_t update_all(Transaction& transaction, const FetchRequest& request,
                       const std::vector<std::pair<std::string, Value>>& values) {
  detail::TransactionImpl* impl = detail::current_transaction();
  if (!impl || &impl->facade() != &transaction) {
    throw StoreError(StoreErrorCode::misuse, "a store transaction was used after it ended or on another thread");
  }
  return impl->update_all(request, values);
}

}  // namespace nova::data
