// The working part of a transaction: the identity map, pending changes, relationship upkeep,
// deletion with its rules, fetching, flushing into the open SQLite transaction and the commit.
#pragma once

#include "Platform/Data/CommitInfo.h"
#include "Platform/Data/Internal/IdentityMap.h"
#include "Platform/Data/Internal/ObjectState.h"
#include "Platform/Data/Internal/QueryCompiler.h"
#include "Platform/Data/Internal/StackImpl.h"
#include "Platform/Data/Transaction.h"

#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nova::data::detail {

struct LinkKey {
  std::int64_t source;
  std::int64_t target;
  friend bool operator==(const LinkKey&, const LinkKey&) = default;
};
// The serial of the transaction the calling thread runs, 0 for none (tls_serial, declared with
// Object, which checks it on every use).
inline std::uint64_t current_serial() { return tls_serial; }
class TransactionImpl;
// The transaction the calling thread runs, or null.
TransactionImpl* current_transaction();

class TransactionImpl {
 public:
  TransactionImpl(Stack::Impl& stack, StoreConnection& connection, bool write);
  ~TransactionImpl();
  TransactionImpl(const TransactionImpl&) = delete;
  TransactionImpl& operator=(const TransactionImpl&) = delete;

  Transaction& facade() { return facade_; }
  const Model& model() const { return model_; }
  bool writable() const { return write_; }
  std::uint64_t serial() const { return serial_; }
  Stack::Impl& stack() const { return stack_; }
  Date now() const { return stack_.now(); }

  // Marks this transaction as the calling thread's (or clears it).
  void enter();
  void leave();

  Object handle(ObjectState* s) { return s ? Object(s, serial_) : Object(); }

  // ---- Identity and loading ----
  ObjectState* state_for(const Table& table, std::int64_t id);
  ObjectState* find_state(const Table& table, std::int64_t id) const;
  // Loads the row of a fault; false when there is none.
  bool try_load(ObjectState* s);
  void ensure_loaded(ObjectState* s) {
    if (!s->loaded) load_or_fail(s);
  }
  // Reads one row (id, kind, columns from `first`) into its object.
  ObjectState* materialize(sqlite3_stmt* stmt, const Table& table, int first);
  // The entity of an object (loading it when unknown).
  const Entity& entity_of(ObjectState* s);

  // ---- Cells ----
  const Value& cell(ObjectState* s, int column);
  void write_attribute(ObjectState* s, const Attribute& a, Value v, bool count_as_change);
  // write_attribute of an integer (a change that counts) without a cell to build, compare and move.
  void write_integer(ObjectState* s, const Attribute& a, std::int64_t v);
  void require_write() const {
    if (!write_) read_only_fault();
  }
  // Throws when SQLite has ended the write transaction by itself.
  void require_open() const;
  void require_live(ObjectState* s) const {
    if (s->deleted) deleted_fault(s);
  }
  void mark_changed(ObjectState* s, int property) {
    if (s->changed.test(property) && s->queued_changed) return;  // nothing to note again
    note_change(s, property);
  }
  void queue_flush(ObjectState* s) {
    if (!s->queued_flush) {
      s->queued_flush = true;
      flush_queue_.push_back(s);
    }
  }

  // ---- Relationships ----
  ObjectState* to_one(ObjectState* s, const Relationship& r);
  void set_to_one(ObjectState* s, const Relationship& r, ObjectState* target);
  MemberSet& members(ObjectState* s, const Relationship& r);
  std::size_t member_count(ObjectState* s, const Relationship& r);
  void add_member(ObjectState* s, const Relationship& r, ObjectState* member);
  void remove_member(ObjectState* s, const Relationship& r, ObjectState* member);
  void check_target(const Relationship& r, ObjectState* target);

  // ---- Life cycle ----
  ObjectState* create(const Entity& entity);
  void delete_object(ObjectState* s);

  // ---- Queries ----
  std::vector<Object> fetch(const FetchRequest& request);
  // fetch() of a request that is not used again (its compiled form is not kept on it).
  std::vector<Object> fetch_once(const FetchRequest& request);
  std::vector<ObjectId> fetch_ids(const FetchRequest& request, monitor::KeyCells* sort_keys, std::size_t expected_rows);
  std::size_t count(const FetchRequest& request);
  Object object(ObjectId id);
  std::size_t update_all(const FetchRequest& request, const std::vector<std::pair<std::string, Value>>& values);

  // Writes every pending change into the open SQLite transaction.
  void flush();
  // Writes what a statement reading these tables and join tables can see: the pending objects
  // of those tables (and of the tables at either end of the joins, whose deletions take join
  // rows with them) and the pending links of the joins. The rest stays pending.
  void flush_for(const std::vector<const Table*>& tables, const std::vector<const JoinTable*>& joins);
  // Savepoints (Transaction::savepoint): opening one writes what is pending, so that the file
  // holds everything done before it; rolling back goes back to that file state and makes the
  // objects read it again.
  void begin_savepoint();
  void release_savepoint();
  void rollback_savepoint();
  void commit();
  void rollback() noexcept;
  // What the commit changed (after commit()).
  CommitInfo take_commit_info() { return std::move(commit_info_); }
  std::vector<std::function<void()>> take_after_commit() { return std::move(after_commit_); }
  void add_after_commit(std::function<void()> work);
  void add_after_rollback(std::function<void()> work);
  Object remembered(const std::string& key);
  void remember(std::string key, ObjectState* s) { remembered_[std::move(key)] = s; }
  std::uint64_t statement_count() const { return connection_.db.statements_run(); }

 private:
  // What every write checks first: a writable transaction, a live loaded object of the attribute's entity.
  void check_writable(ObjectState* s, const Attribute& a);
  [[noreturn]] void read_only_fault() const;
  [[noreturn]] void deleted_fault(ObjectState* s) const;
  void load_or_fail(ObjectState* s);
  void note_change(ObjectState* s, int property);
  const Entity& resolve_entity(const FetchRequest& request) const;
  // The compiled form kept on the request, else compile_by_shape's (then kept on the request).
  std::shared_ptr<const CompiledQuery> compiled(const Entity& entity, const FetchRequest& request, QueryShape shape);
  // The connection's query of the request's shape with the request's parameters; compiled
  // (and kept for the shape) the first time. A query whose text a substring index serves takes
  // that index only when the index names few enough rows (text_index_pays); otherwise the rows
  // are read in order and compared one by one.
  CompiledQuery compile_by_shape(const Entity& entity, const FetchRequest& request, QueryShape shape);
  CompiledQuery compile_by_shape(const Entity& entity, const FetchRequest& request, QueryShape shape, bool text_indexes);
  std::vector<Object> run_fetch(const Entity& entity, const FetchRequest& request, const CompiledQuery& compiled);
  bool text_index_pays(const CompiledQuery& query, const FetchRequest& request);
  void prefetch(const std::vector<ObjectState*>& results, const Entity& entity, const std::string& path);
  void load_rows(const Table& table, const std::vector<std::int64_t>& ids);
  void load_member_sets(const std::vector<ObjectState*>& owners, const Relationship& r);
  std::int64_t allocate_id(const Table& table);
  // Gives an object one empty cell per column, in storage kept from an ended write transaction
  // where there is some; keep_spare_cells keeps this transaction's for the next.
  void fresh_cells(ObjectState* s);
  void keep_spare_cells();
  void flush_object(ObjectState* s);
  // Writes the pending object at `first` of the flush queue, with the new rows of its entity
  // queued right after it where there are enough; answers how many objects it wrote.
  size_t flush_from(size_t first);
  void insert_rows(ObjectState* const* states, size_t rows);
  void flush_links();
  void flush_links(const JoinTable& join);
  void write_sequences();
  // The save hooks of every changed object whose hooks have not run yet (at commit), or of one
  // (before its first UPDATE in the transaction).
  void run_save_hooks();
  void run_save_hooks(ObjectState* s);
  void build_commit_info();
  Value sealed_cell(ObjectState* s, int column);
  const std::vector<std::pair<const Entity*, DeleteHook>>& delete_hooks();
  void prune_links(ObjectState* s);
  void set_key_cell(ObjectState* s, const Relationship& r, ObjectState* target);
  std::string associated_data(const Table& table, int column, std::int64_t id) const;

  Stack::Impl& stack_;
  StoreConnection& connection_;
  const Model& model_;
  bool write_;
  std::uint64_t serial_;
  Transaction facade_;
  std::uint64_t previous_serial_ = 0;

  StatePool pool_;
  std::vector<IdentityMap> identity_;  // by table
  std::vector<ObjectState*> flush_queue_;
  std::vector<char> flush_wanted_;          // flush_for's buffers, kept between its calls
  std::vector<ObjectState*> flush_rest_;
  std::vector<ObjectState*> changed_;
  std::vector<std::optional<std::int64_t>> last_id_;  // by table, once read
  std::vector<std::int64_t> deleted_up_to_;            // by table: the highest id of a row deleted, 0 for none
  // By join, the link changes not written yet in the order they were made (true add, false
  // remove); the last change of a link is the one that counts.
  std::vector<std::vector<std::pair<LinkKey, bool>>> links_;
  std::vector<std::function<void()>> after_commit_;
  std::vector<std::function<void()>> after_rollback_;
  // Runs the rollback work from `first` on, newest first, and drops it.
  void run_after_rollback(size_t first) noexcept;
  std::unordered_map<std::string, ObjectState*> remembered_;  // Transaction::remember
  std::optional<std::vector<std::pair<const Entity*, DeleteHook>>> delete_hooks_;
  CommitInfo commit_info_;

  // What each open savepoint has to undo back to: sizes of the lists below when it opened.
  struct SavepointMark {
    size_t states;        // pool_: states handed out after it belong to it
    size_t changed;       // changed_
    size_t changed_masks; // changed_masks_
    std::uint64_t number; // unique within the transaction (ObjectState::changed_saved_in)
    size_t deleted;       // deleted_inside_
    size_t after_commit;  // after_commit_
    size_t after_rollback; // after_rollback_
    bool whole;           // opened before anything was written: no SQLite savepoint behind it
  };
  // Whether nothing has been written to the file in this transaction yet.
  bool file_unchanged() const;
  std::int64_t changes_at_start_ = 0;  // the connection's count of changed rows when it began
  std::vector<SavepointMark> savepoints_;
  // While a savepoint is open: the change marks of each state as they were before the
  // innermost savepoint first marked it (once per state and savepoint), and each state deleted,
  // so that a rollback can take the marks back.
  std::vector<std::pair<ObjectState*, PropertyMask>> changed_masks_;
  std::uint64_t savepoints_opened_ = 0;
  std::vector<ObjectState*> deleted_inside_;
};

}  // namespace nova::data::detail
