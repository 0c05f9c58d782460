// Fetches, counts, lookups by id and prefetching.
#include "Platform/Data/Internal/Cells.h"
#include "Platform/Data/Internal/QueryCompiler.h"
#include "Platform/Data/Internal/TransactionImpl.h"
#include "Platform/Data/MonitorKeys.h"
#include "Platform/Data/StoreError.h"

#include <algorithm>
#include <unordered_set>

namespace nova::data::detail {

// An entity given by pointer has to be of this transaction's model, because identity_ and the
// other per-table arrays are indexed by that model's table indexes. A request without one is
// looked up by name, and an unknown name is an error, not an empty result.
const Entity& TransactionImpl::resolve_entity(const FetchRequest& request) const {
  if (const Entity* e = request.entity()) {
    if (&e->model() != &model_) {
      throw StoreError(StoreErrorCode::invalid_query, "entity " + e->name() + " is not of this stack's model");
    }
    return *e;
  }
  const Entity* e = model_.entity_named(request.entity_name());
  if (!e) throw StoreError(StoreErrorCode::invalid_query, "the model has no entity " + request.entity_name());
  return *e;
}

// A query kept in the request is reused when entity and shape both match; a request used first for
// objects and then for sort keys is compiled again, and the new query is kept in it.
std::shared_ptr<const CompiledQuery> TransactionImpl::compiled(const Entity& entity, const FetchRequest& request,
                                                              QueryShape shape) {
  std::shared_ptr<const CompiledQuery> kept = request.compiled();
  if (kept && (*kept)->entity == &entity && (*kept)->shape == shape) return kept;
  auto fresh = std::make_shared<const CompiledQuery>(compile_by_shape(entity, request, shape));
  request.keep_compiled(fresh);
  return fresh;
}

// Compiles with the text indexes first. When the plan brings a probe, the probe decides, and a
// refusal compiles again without them; the two plans have separate keys, so both can stay in
// connection_.queries.
CompiledQuery TransactionImpl::compile_by_shape(const Entity& entity, const FetchRequest& request, QueryShape shape) {
  CompiledQuery query = compile_by_shape(entity, request, shape, true);
  if (query->text_probe_param < 0 || text_index_pays(query, request)) return query;
  return compile_by_shape(entity, request, shape, false);
}

bool TransactionImpl::text_index_pays(const CompiledQuery& query, const FetchRequest& request) {
  // Each candidate costs a lookup by id and a place in the sort; reading rows in order (along
  // the index that covers the texts) finds a limited list's rows after about limit × rows /
  // candidates rows, and a whole list after all rows. With 50,000 rows on the machines measured
  // both ways break even near these counts.
  constexpr std::int64_t limited_bound = 1000;
  constexpr std::int64_t whole_bound = 10000;
  // Offset rows must be read too, so they count: limit 50 with offset 50 gives 100 and the limited
  // bound, limit 20 with offset 90 gives 110 and the whole one.
  const bool limited = request.limit_value() && *request.limit_value() + request.offset_value().value_or(0) <= 100;
  const std::int64_t bound = limited ? limited_bound : whole_bound;
  sqlite3_stmt* stmt = connection_.db.statement(query->text_probe_sql);
  StatementUse use(stmt);
  Connection::bind(stmt, 1, query.params[static_cast<size_t>(query->text_probe_param)]);
  sqlite3_bind_int64(stmt, 2, bound);
  connection_.db.step(stmt);
  // Reaching the bound already counts against the index: 999 candidates of a limited list pay,
  // 1,000 do not.
  return sqlite3_column_int64(stmt, 0) < bound;
}

CompiledQuery TransactionImpl::compile_by_shape(const Entity& entity, const FetchRequest& request, QueryShape shape,
                                                bool text_indexes) {
  constexpr size_t kept_shapes = 256;
  // The key is made in a buffer of the thread's and copied only when a new shape is kept.
  thread_local std::string key;
  query_shape_key(entity, request, shape, text_indexes, key);
  auto& queries = connection_.queries;
  if (auto found = queries.find(key); found != queries.end()) {
    const StoreConnection::KeptPlan& kept = found->second;
    // Plan and statement are shared between requests of one shape; the parameter values are taken
    // from the request at hand.
    return CompiledQuery{kept.plan, query_params(*kept.plan, request), connection_.serial, kept.statement};
  }
  std::string new_key = key;
  auto plan = std::make_shared<QueryPlan>(compile_fetch(entity, request, shape, text_indexes));
  plan->entity = &entity;
  sqlite3_stmt* statement = connection_.db.statement(plan->sql);
  CompiledQuery compiled{plan, plan->params, connection_.serial, statement};
  // At 256 shapes the whole map is emptied. Plans are held by shared pointers, so a CompiledQuery
  // still in use keeps its own.
  if (queries.size() >= kept_shapes) queries.clear();
  queries.emplace(std::move(new_key), StoreConnection::KeptPlan{std::move(plan), statement});
  return compiled;
}

std::vector<Object> TransactionImpl::fetch(const FetchRequest& request) {
  const Entity& entity = resolve_entity(request);
  return run_fetch(entity, request, *compiled(entity, request, QueryShape::objects));
}

// Goes through the connection's kept plans like fetch, but leaves nothing in the request.
std::vector<Object> TransactionImpl::fetch_once(const FetchRequest& request) {
  const Entity& entity = resolve_entity(request);
  return run_fetch(entity, request, compile_by_shape(entity, request, QueryShape::objects));
}

std::vector<Object> TransactionImpl::run_fetch(const Entity& entity, const FetchRequest& request,
                                               const CompiledQuery& compiled) {
  const QueryPlan& q = *compiled.plan;
  // Pending writes to the tables the query reads must reach SQLite first, or the rows found would
  // not match the objects in memory.
  flush_for(q.tables, q.join_tables);
  sqlite3_stmt* stmt = connection_.statement_of(compiled);
  std::vector<ObjectState*> rows;
  {
    StatementUse use(stmt);
    const std::vector<Value>& params = compiled.params;
    for (size_t i = 0; i < params.size(); ++i) Connection::bind(stmt, static_cast<int>(i + 1), params[i]);
    std::vector<ObjectState*> joined(q.joined.size());
    while (connection_.db.step(stmt)) {
      ObjectState* s = materialize(stmt, *entity.table(), 0);
      if (s->deleted) continue;
      rows.push_back(s);
      for (size_t j = 0; j < q.joined.size(); ++j) {
        const JoinedLoad& load = q.joined[j];
        // A negative owner stands for the fetched object, another value for an earlier entry of
        // joined. Owners must come before what hangs on them, or the entry would still hold the
        // previous row's object.
        ObjectState* owner = load.owner < 0 ? s : joined[static_cast<size_t>(load.owner)];
        ObjectState* target = nullptr;
        if (owner && sqlite3_column_type(stmt, load.first) != SQLITE_NULL) {
          target = materialize(stmt, *load.table, load.first);
        }
        joined[j] = target;
        // The keyless side of a one-to-one reads its partner through a member set: the join
        // has just read it.
        if (owner && load.via->storage == LinkStorage::key_there) {
          MemberSet& set = owner->set(load.via->member_set);
          // A set loaded earlier is kept in step by the transaction and left alone. With no target
          // the set becomes loaded and empty, which spares a later read.
          if (!set.loaded) {
            set.loaded = true;
            if (target) set.members.insert(target);
          }
        }
      }
    }
  }
  const auto& paths = request.prefetches();
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!q.prefetch_joined[i]) prefetch(rows, entity, paths[i]);
  }
  std::vector<Object> result;
  result.reserve(rows.size());
  for (ObjectState* s : rows) result.push_back(handle(s));
  return result;
}

// Reads ids and sort keys without making an ObjectState for a row. Keys are appended to what
// sort_keys already holds, so its width may be changed only while it has no rows.
std::vector<ObjectId> TransactionImpl::fetch_ids(const FetchRequest& request, monitor::KeyCells* sort_keys,
                                                 std::size_t expected_rows) {
  const Entity& entity = resolve_entity(request);
  const std::shared_ptr<const CompiledQuery> compiled = this->compiled(entity, request, QueryShape::sort_keys);
  const QueryPlan& q = *compiled->plan;
  flush_for(q.tables, q.join_tables);
  sqlite3_stmt* stmt = connection_.statement_of(*compiled);
  const Table* table = entity.table();
  const size_t width = q.key_kinds.size();
  if (sort_keys && sort_keys->width() != width) {
    if (sort_keys->rows() != 0) throw StoreError(StoreErrorCode::misuse, "sort keys are appended to cells of another width");
    *sort_keys = monitor::KeyCells(width);
  }
  std::vector<ObjectId> ids;
  ids.reserve(expected_rows);
  if (sort_keys) sort_keys->reserve(sort_keys->rows() + expected_rows);
  std::vector<Value> row(sort_keys ? width : 0);
  StatementUse use(stmt);
  const std::vector<Value>& params = compiled->params;
  for (size_t i = 0; i < params.size(); ++i) Connection::bind(stmt, static_cast<int>(i + 1), params[i]);
  ColumnMask unused;
  while (connection_.db.step(stmt)) {
    ids.push_back(ObjectId{table, sqlite3_column_int64(stmt, 0)});
    if (!sort_keys) continue;
    // Column 0 is the id, so key k is read from column k + 1; the cell is emptied first so that
    // nothing of the preceding row stays in it.
    for (size_t k = 0; k < width; ++k) {
      row[k] = Value{};
      read_cell(stmt, static_cast<int>(k + 1), q.key_kinds[k], row[k], unused, 0);
    }
    sort_keys->append_row(row);
  }
  return ids;
}

std::size_t TransactionImpl::count(const FetchRequest& request) {
  const Entity& entity = resolve_entity(request);
  const CompiledQuery compiled = compile_by_shape(entity, request, QueryShape::count);
  flush_for(compiled->tables, compiled->join_tables);
  sqlite3_stmt* stmt = connection_.statement_of(compiled);
  StatementUse use(stmt);
  for (size_t i = 0; i < compiled.params.size(); ++i) Connection::bind(stmt, static_cast<int>(i + 1), compiled.params[i]);
  connection_.db.step(stmt);
  return static_cast<size_t>(sqlite3_column_int64(stmt, 0));
}

Object TransactionImpl::object(ObjectId id) {
  if (!id) return {};
  const auto& tables = model_.tables();
  // The index is checked before it is used and the pointer after it, so an id from another model
  // gives an empty Object, as do a null id, a deleted object and a missing row.
  if (id.table->index < 0 || static_cast<size_t>(id.table->index) >= tables.size() ||
      tables[id.table->index].get() != id.table) {
    return {};
  }
  ObjectState* s = state_for(*id.table, id.row);
  if (s->deleted || !try_load(s)) return {};
  return handle(s);
}

void TransactionImpl::load_rows(const Table& table, const std::vector<std::int64_t>& ids) {
  constexpr size_t chunk = 256;
  for (size_t start = 0; start < ids.size(); start += chunk) {
    const size_t n = std::min(chunk, ids.size() - start);
    const size_t padded = padded_list_size(n);
    // One statement for each table and padded length: the length fills the low bits and the table
    // index starts at bit 16. Padding keeps the number of different lengths small.
    const std::uint64_t key = (1ULL << 56) | (static_cast<std::uint64_t>(table.index) << 16) | padded;
    sqlite3_stmt* stmt = connection_.keyed_statement(key, [&] {
      std::string sql = "SELECT " + select_list(table, "t0") + " FROM " + sql_name(table.name) + " AS t0 WHERE t0.id IN (";
      for (size_t i = 0; i < padded; ++i) sql += i ? ",?" : "?";
      return sql + ")";
    });
    StatementUse use(stmt);
    // Spare places repeat the last id, which makes no difference to IN: with 5 ids padded to 8,
    // places 5 to 7 bind ids[start + 4] again.
    for (size_t i = 0; i < padded; ++i) sqlite3_bind_int64(stmt, static_cast<int>(i + 1), ids[start + std::min(i, n - 1)]);
    while (connection_.db.step(stmt)) materialize(stmt, table, 0);
    // Ids that brought no row are remembered as missing, so try_load answers for them without a
    // query.
    for (size_t i = 0; i < n; ++i) {
      ObjectState* s = state_for(table, ids[start + i]);
      if (!s->loaded) {
        s->missing = true;
        s->in_db = false;
      }
    }
  }
}

// Loads one path segment at a time for all objects of a level, then goes on with the objects
// reached. Batched ids and member sets replace a query for each object.
void TransactionImpl::prefetch(const std::vector<ObjectState*>& results, const Entity& entity, const std::string& path) {
  std::vector<ObjectState*> level = results;
  const Entity* current = &entity;
  size_t start = 0;
  while (!level.empty()) {
    const size_t dot = path.find('.', start);
    // For "a.b" the first round takes "a" and moves start to 2; the second finds no dot, takes "b"
    // and ends the walk.
    const std::string segment = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    const Relationship* r = current->relationship(segment);
    if (!r) {
      throw StoreError(StoreErrorCode::invalid_query,
                       "prefetch key path " + path + ": " + current->name() + " has no relationship " + segment);
    }
    std::vector<ObjectState*> next;
    std::unordered_set<ObjectState*> seen;
    if (r->storage == LinkStorage::key_here) {
      std::vector<std::int64_t> wanted;
      const Table& target = *r->target->table();
      for (ObjectState* s : level) {
        // A level can mix entities of one hierarchy, and those without the relationship are passed
        // over.
        if (!s->entity || !s->entity->has_property(r->property)) continue;
        const auto* id = std::get_if<std::int64_t>(&s->cells[r->column]);
        if (!id) continue;
        ObjectState* t = state_for(target, *id);
        if (!seen.insert(t).second) continue;
        if (!t->loaded && !t->missing) wanted.push_back(*id);
        next.push_back(t);
      }
      load_rows(target, wanted);
      // Runs after load_rows, which settles which targets exist; the next level reads cells and
      // entities, so unloaded ones must not reach it.
      std::erase_if(next, [](ObjectState* t) { return !t->loaded || t->deleted; });
    } else {
      std::vector<ObjectState*> owners;
      for (ObjectState* s : level) {
        if (!s->entity || !s->entity->has_property(r->property)) continue;
        if (!s->loaded_set(r->member_set)) owners.push_back(s);
      }
      if (!owners.empty()) load_member_sets(owners, *r);
      for (ObjectState* s : level) {
        MemberSet* set = s->loaded_set(r->member_set);
        if (!set) continue;
        for (ObjectState* m : set->members) {
          if (!m->deleted && seen.insert(m).second) next.push_back(m);
        }
      }
    }
    if (dot == std::string::npos) break;
    level = std::move(next);
    current = r->target;
    start = dot + 1;
  }
}

}  // namespace nova::data::detail
