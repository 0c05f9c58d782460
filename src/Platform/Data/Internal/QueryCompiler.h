// Turns fetch requests into SQL text with bound parameters. The text holds only names from the
// model and numbers the engine made; every value given by the caller is a parameter.
#pragma once

#include "Platform/Data/FetchRequest.h"
#include "Platform/Data/Model.h"
#include "Platform/Data/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace nova::data::detail {

// The columns of one prefetched to-one object inside each result row.
struct JoinedLoad {
  const Table* table = nullptr;
  int first = 0;                       // result column of its id
  const Relationship* via = nullptr;   // the to-one it is reached by
  int owner = -1;                      // the joined load that holds `via`, or -1: the row itself
};

// What a query reads of each matching row.
enum class QueryShape : std::uint8_t {
  objects,    // the rows, with the to-one prefetches joined in
  count,      // only their number
  sort_keys,  // the id, then the values of the sort keys
};

// Where one parameter of a compiled query comes from, so that a request of the same shape can
// take the query's text with its own parameters.
struct ParamSource {
  enum class From : std::uint8_t { argument, object, count, limit, offset, text_query };
  From from = From::argument;
  int node = -1;                          // the predicate node, numbered in the order compiled
  int argument = 0;                       // its argument
  const Attribute* attribute = nullptr;   // argument: the attribute it is stored for
  const Table* table = nullptr;           // object: the table the object has to be of
  unsigned options = 0;                   // argument: the string folding
};
// text_query: the substring index's query (TextGrams.h) of the folded text argument.

// What compile_fetch makes of a request: the SQL text, where each parameter comes from (and the
// parameters of the request it was made from), and what the statement reads.
struct QueryPlan {
  const Entity* entity = nullptr;
  QueryShape shape = QueryShape::objects;
  std::string sql;
  std::vector<Value> params;
  std::vector<ParamSource> sources;    // one per parameter
  std::vector<JoinedLoad> joined;      // to-one prefetches read from the same rows
  std::vector<bool> prefetch_joined;   // per prefetch key path: fully served by the joins
  std::vector<std::uint8_t> key_kinds; // sort_keys: how each sort key's column is read (Table::CellKind)
  // Every table and join table the statement reads: what must be written before it runs.
  std::vector<const Table*> tables;
  std::vector<const JoinTable*> join_tables;
  // When a substring index names the candidates of a text: how many rows it names, up to the
  // bound given as the second parameter (the first is params[text_probe_param]).
  std::string text_probe_sql;
  int text_probe_param = -1;
};

// A request's compiled form: the plan of its shape, shared by every request of that shape on a
// connection, with the request's own parameters. The statement of the plan's text comes with it
// for the connection that compiled it, so that a lookup of a known shape neither copies the plan
// nor looks its text up.
struct CompiledQuery {
  std::shared_ptr<const QueryPlan> plan;
  std::vector<Value> params;
  std::uint64_t connection = 0;  // StoreConnection::serial of the connection `statement` is of
  sqlite3_stmt* statement = nullptr;

  const QueryPlan* operator->() const { return plan.get(); }
};

// The columns of a table's rows as the engine reads them: alias.id, alias.kind, then every
// column but the deferred ones, in slot order.
std::string select_list(const Table& table, const std::string& alias);
// Double-quoted identifier (names come from the model, which allows only [A-Za-z0-9_]).
std::string sql_name(const std::string& name);

// SELECT of what `shape` names. Prefetch key paths made only of to-one steps are LEFT JOINed
// into the same statement. A request that names its objects by id (the object itself equal to,
// or in a list of, given objects, as a term of its top-level conjunction) reads them by id,
// whatever other indexes its predicate or order could use.
//
// With `text_indexes`, a CONTAINS[cd] on a folded attribute of the table's substring index
// (Model.h, TextIndex) takes its rows only among the candidates the index names; several such
// terms of one disjunction with the same text share one lookup. A request that names its
// objects uses no substring index.
QueryPlan compile_fetch(const Entity& entity, const FetchRequest& request, QueryShape shape,
                            bool text_indexes = true);

// A text that two requests share exactly when compile_fetch gives them the same SQL text and
// parameter sources: entity, shape, window, order, prefetches and the predicate's structure
// with the types of its arguments (the values themselves left out). Written into `key` (a
// buffer the caller keeps), replacing what it held.
void query_shape_key(const Entity& entity, const FetchRequest& request, QueryShape shape, bool text_indexes,
                     std::string& key);

// The parameters of `request` for the query compiled from a request of the same shape key.
std::vector<Value> query_params(const QueryPlan& query, const FetchRequest& request);

// Number of parameters an IN list of n values is padded to (the statement cache then holds
// few shapes); the padding repeats the last value.
size_t padded_list_size(size_t n);

}  // namespace nova::data::detail
