// Turns fetch requests into SQL text with bound parameters. The text holds only names from the
// model and numbers the engine made; every value given by the caller is a parameter.
#pragma once

#include "Platform/Data/FetchRequest.h"
#include "Platform/Data/Model.h"
#include "Platform/Data/Value.h"

#include <string>
#include <vector>

namespace nova::data::detail {

// The columns of one prefetched to-one object inside each result row.
struct JoinedLoad {
  const Table* table = nullptr;
  int first = 0;  // result column of its id
};

struct CompiledQuery {
  const Entity* entity = nullptr;
  std::string sql;
  std::vector<Value> params;
  std::vector<JoinedLoad> joined;      // to-one prefetches read from the same rows
  std::vector<bool> prefetch_joined;   // per prefetch key path: fully served by the joins
};

// The columns of a table's rows as the engine reads them: alias.id, alias.kind, then every
// column but the deferred ones, in slot order.
std::string select_list(const Table& table, const std::string& alias);
// Double-quoted identifier (names come from the model, which allows only [A-Za-z0-9_]).
std::string sql_name(const std::string& name);

// SELECT of the rows (or, with count_only, of their number). Prefetch key paths made only of
// to-one steps are LEFT JOINed into the same statement.
CompiledQuery compile_fetch(const Entity& entity, const FetchRequest& request, bool count_only);

// Number of parameters an IN list of n values is padded to (the statement cache then holds
// few shapes); the padding repeats the last value.
size_t padded_list_size(size_t n);

}  // namespace nova::data::detail
