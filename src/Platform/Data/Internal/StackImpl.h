// The inside of a Stack: its connections and their hot statements, the key, the hooks and the
// observers.
#pragma once

#include "Platform/Data/Internal/QueryCompiler.h"
#include "Platform/Data/Internal/Sqlite.h"
#include "Platform/Data/Stack.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nova {
class DispatchQueue;
}

namespace nova::data::detail {

// One connection with the statements the engine runs most, prepared once.
struct StoreConnection {
  StoreConnection(const std::filesystem::path& file, bool create);

  struct UpdateKey {
    int table;
    unsigned long long low, high;
    friend bool operator==(const UpdateKey&, const UpdateKey&) = default;
  };
  struct UpdateKeyHash {
    size_t operator()(const UpdateKey& k) const {
      return std::hash<unsigned long long>()(k.low * 31 + k.high) ^ static_cast<size_t>(k.table);
    }
  };

  Connection db;
  // Numbers the connections of the process, never twice (a compiled query names its connection
  // by it: an address could come again after a connection is closed).
  const std::uint64_t serial;
  // The insert of one entity, with what its parameters hold from its last run: bindings outlive
  // a reset, so a parameter that holds a number or null already is not bound again.
  struct InsertStatement {
    sqlite3_stmt* stmt = nullptr;
    std::vector<char> holds;            // per parameter: 0 unknown, 1 null, 2 the number in `numbers`
    std::vector<std::int64_t> numbers;  // per parameter
  };
  std::unordered_map<const Entity*, InsertStatement> inserts;
  std::map<std::pair<const Entity*, size_t>, sqlite3_stmt*> batch_inserts;  // by entity and row count
  // By table: cell storage of the objects of ended write transactions, for the objects of the
  // next ones (a transaction's objects come and go together, with cells of a few sizes).
  std::vector<std::vector<std::vector<Value>>> spare_cells;
  std::unordered_map<UpdateKey, sqlite3_stmt*, UpdateKeyHash> updates;
  std::vector<sqlite3_stmt*> select_row;  // by table index
  std::vector<sqlite3_stmt*> last_id;     // by table index: the highest id given so far
  std::vector<std::pair<sqlite3_stmt*, sqlite3_stmt*>> link_statements;  // by join index: add, remove
  std::unordered_map<std::uint64_t, sqlite3_stmt*> keyed;  // batch loads by shape
  // Query plans by the shape of their requests (query_shape_key), with the statement of their
  // text: a request of a known shape only works out its parameters.
  struct KeptPlan {
    std::shared_ptr<const QueryPlan> plan;
    sqlite3_stmt* statement = nullptr;
  };
  std::unordered_map<std::string, KeptPlan> queries;

  // The statement of a compiled query on this connection.
  sqlite3_stmt* statement_of(const CompiledQuery& query) {
    return query.connection == serial ? query.statement : db.statement(query->sql);
  }

  // The statement cached under `key`, prepared from make_sql() the first time.
  template <class MakeSql>
  sqlite3_stmt* keyed_statement(std::uint64_t key, MakeSql make_sql) {
    auto [it, added] = keyed.try_emplace(key, nullptr);
    if (added) {
      try {
        it->second = db.statement(make_sql());
      } catch (...) {
        keyed.erase(it);
        throw;
      }
    }
    return it->second;
  }
};

}  // namespace nova::data::detail

namespace nova::data {

struct Stack::Impl {
  StackOptions options;
  const Model* model = nullptr;
  std::shared_ptr<StoreLogger> logger;

  std::unique_ptr<detail::StoreConnection> writer;
  std::mutex writer_mutex;
  std::mutex readers_mutex;
  std::vector<std::unique_ptr<detail::StoreConnection>> idle_readers;

  std::mutex key_mutex;
  std::optional<StoreKey> key;

  std::mutex hooks_mutex;
  std::vector<std::pair<const Entity*, DeleteHook>> delete_hooks;

  std::mutex observers_mutex;
  std::map<std::uint64_t, CommitObserver> observers;
  std::uint64_t next_observer = 1;
  std::atomic<std::uint64_t> commit_sequence{0};

  std::mutex queue_mutex;
  std::shared_ptr<nova::DispatchQueue> queue;

  // Set by Stack::close, under writer_mutex and readers_mutex.
  std::atomic<bool> closed{false};

  // Per table: the join tables that hold its ids (the join, true when in "source").
  std::vector<std::vector<std::pair<const JoinTable*, bool>>> joins_of_table;

  ~Impl();
  Date now() const { return options.clock ? options.clock() : now_date(); }
  // The key from the provider, asked once. Throws StoreError(key_unavailable).
  const StoreKey& store_key();
  // A connection set up for the engine (pragmas, functions).
  std::unique_ptr<detail::StoreConnection> open_connection(bool writer_connection);
  std::unique_ptr<detail::StoreConnection> take_reader();
  void return_reader(std::unique_ptr<detail::StoreConnection> connection);
};

}  // namespace nova::data
