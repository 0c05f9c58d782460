/*
 * Carries a store transaction from its start to commit or rollback, with one ObjectState for each
 * table and id it touches. Rows are loaded into states on demand; a write changes the cells, marks
 * columns dirty and queues the object. A flush turns the queue into INSERT, UPDATE and DELETE
 * statements, either at commit or before a query that reads the tables concerned. Commit runs the
 * save hooks before the last flush, because hooks may write, and then records id sequences and the
 * report of changes. Prepared statements and spare cell vectors belong to the connection and
 * outlast the transaction.
 */
#include "Platform/Data/Internal/TransactionImpl.h"

#include "Platform/Data/Internal/Cells.h"
#include "Platform/Data/Internal/Cipher.h"
#include "Platform/Data/Internal/Folding.h"
#include "Platform/Data/Internal/QueryCompiler.h"
#include "Platform/Data/StoreError.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace nova::data::detail {

namespace {

// Valid only while tls_serial is not 0; serials start at 1 so that 0 can mean no transaction on
// this thread.
thread_local TransactionImpl* tls_current = nullptr;
std::atomic<std::uint64_t> next_serial{1};

[[noreturn]] void misuse(const std::string& text) { throw StoreError(StoreErrorCode::misuse, text); }
[[noreturn]] void invalid_value(const std::string& text) { throw StoreError(StoreErrorCode::invalid_value, text); }

// Booleans, dates and decimals count too, because their cells hold an int64.
bool is_integer_type(AttributeType t) {
  return t == AttributeType::int16 || t == AttributeType::int32 || t == AttributeType::int64 ||
         t == AttributeType::boolean || t == AttributeType::date || t == AttributeType::decimal;
}

// Checks an integer against the range of its (integer) attribute.
void check_integer(const Attribute& a, const std::string& entity, std::int64_t i) {
  auto where = [&] { return entity + "." + a.name; };
  // Types with no test here, such as int64, date and decimal, take the full 64-bit range.
  if (a.type == AttributeType::int16 &&
      (i < std::numeric_limits<std::int16_t>::min() || i > std::numeric_limits<std::int16_t>::max())) {
    invalid_value(where() + " holds 16-bit integers; " + std::to_string(i) + " does not fit");
  }
  if (a.type == AttributeType::int32 &&
      (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())) {
    invalid_value(where() + " holds 32-bit integers; " + std::to_string(i) + " does not fit");
  }
  if (a.type == AttributeType::boolean && i != 0 && i != 1) invalid_value(where() + " holds 0 or 1");
}

// Checks a cell against its attribute's type and range.
void check_cell(const Attribute& a, const std::string& entity, Value& v) {
  // Null passes for every type; whether an attribute may be empty is not decided here.
  if (is_null(v)) return;
  // Named only when the check fails: every write of a value runs this.
  auto where = [&] { return entity + "." + a.name; };
  switch (a.type) {
    case AttributeType::string:
      if (!std::holds_alternative<std::string>(v)) invalid_value(where() + " takes a string");
      return;
    case AttributeType::data:
      if (!std::holds_alternative<Bytes>(v)) invalid_value(where() + " takes data");
      return;
    case AttributeType::uuid:
      if (!std::holds_alternative<UuidBytes>(v)) invalid_value(where() + " takes a UUID");
      return;
    case AttributeType::real:
      // The value is changed in place, so an integer 3 given to a real attribute is stored as 3.0.
      if (auto* i = std::get_if<std::int64_t>(&v)) v = static_cast<double>(*i);
      if (!std::holds_alternative<double>(v)) invalid_value(where() + " takes a double");
      return;
    default: break;
  }
  auto* i = std::get_if<std::int64_t>(&v);
  if (!i) invalid_value(where() + " takes an integer");
  check_integer(a, entity, *i);
}

}  // namespace

constinit thread_local std::uint64_t tls_serial = 0;

TransactionImpl* current_transaction() { return tls_serial != 0 ? tls_current : nullptr; }

TransactionImpl::TransactionImpl(Stack::Impl& stack, StoreConnection& connection, bool write)
    : stack_(stack),
      connection_(connection),
      model_(*stack.model),
      write_(write),
      serial_(next_serial.fetch_add(1)),
      facade_(this) {
  // These arrays are indexed by table index. Those of the connection only grow here and keep their
  // contents, since its statements and spare cells serve later transactions as well.
  const size_t tables = model_.tables().size();
  identity_.resize(tables);
  last_id_.resize(tables);
  deleted_up_to_.assign(tables, 0);
  links_.resize(model_.joins().size());
  if (connection_.select_row.size() < tables) connection_.select_row.resize(tables, nullptr);
  if (connection_.last_id.size() < tables) connection_.last_id.resize(tables, nullptr);
  if (connection_.spare_cells.size() < tables) connection_.spare_cells.resize(tables);
  changes_at_start_ = sqlite3_total_changes64(connection_.db.handle());
}

TransactionImpl::~TransactionImpl() {
  // The writer's connection is this transaction's until it is gone; a reader's goes back to
  // the stack's pool first.
  if (write_) keep_spare_cells();
  // Clears the thread's pointers if leave was not called, and only when they are this
  // transaction's.
  if (tls_serial == serial_) {
    tls_serial = 0;
    tls_current = nullptr;
  }
}

void TransactionImpl::enter() {
  // One transaction a thread: a nested one is refused before the thread's pointers change, so the
  // outer one stays current.
  if (tls_serial != 0) misuse("a store transaction cannot start inside another one");
  tls_serial = serial_;
  tls_current = this;
}

void TransactionImpl::leave() {
  if (tls_serial == serial_) {
    tls_serial = 0;
    tls_current = nullptr;
  }
}

// ---- Identity and loading ----------------------------------------------------------------------

ObjectState* TransactionImpl::find_state(const Table& table, std::int64_t id) const {
  return identity_[table.index].find(id);
}

// Gives the one state of a row, so that comparing pointers compares objects. A new state is
// assumed stored and holds no cells; try_load or load_rows corrects in_db when the row turns out
// not to exist.
ObjectState* TransactionImpl::state_for(const Table& table, std::int64_t id) {
  ObjectState*& slot = identity_[table.index].find_or_reserve(id);
  if (!slot) {
    ObjectState& s = pool_.make();
    s.txn = this;
    s.table = &table;
    s.id = id;
    s.in_db = true;
    slot = &s;
  }
  return slot;
}

// Hands emptied cell vectors back to the connection for their capacity, up to 128 a table, so that
// the next writing transaction allocates less.
void TransactionImpl::keep_spare_cells() {
  constexpr size_t kept_per_table = 128;
  for (size_t i = 0; i < pool_.size(); ++i) {
    ObjectState* s = pool_.at(i);
    if (s->cells.capacity() == 0) continue;
    auto& spare = connection_.spare_cells[s->table->index];
    if (spare.size() >= kept_per_table) continue;
    s->cells.clear();
    spare.push_back(std::move(s->cells));
  }
}

void TransactionImpl::fresh_cells(ObjectState* s) {
  // Only writing transactions draw on the spares, as only they return any.
  if (s->cells.capacity() == 0 && write_) {
    auto& spare = connection_.spare_cells[s->table->index];
    if (!spare.empty()) {
      s->cells = std::move(spare.back());
      spare.pop_back();
    }
  }
  // Empty cells made in place (a copy of an empty Value for each would go through its variant).
  s->cells.clear();
  s->cells.resize(s->table->columns.size());
}

// Expects id, kind and then the loaded columns from first on; with first 0, loaded column k is
// read from 2 + k. An object already loaded keeps its cells, which may hold writes newer than the
// row just read.
ObjectState* TransactionImpl::materialize(sqlite3_stmt* stmt, const Table& table, int first) {
  const std::int64_t id = sqlite3_column_int64(stmt, first);
  ObjectState* s = state_for(table, id);
  if (s->loaded) return s;
  const int kind = sqlite3_column_int(stmt, first + 1);
  if (kind < 0 || static_cast<size_t>(kind) >= table.kinds.size()) {
    throw StoreError(StoreErrorCode::sqlite, "a row of " + table.name + " has an unknown kind " + std::to_string(kind));
  }
  s->entity = table.kinds[kind];
  fresh_cells(s);
  const size_t n = table.loaded_columns.size();
  for (size_t k = 0; k < n; ++k) {
    const int c = table.loaded_columns[k];
    read_cell(stmt, first + 2 + static_cast<int>(k), table.loaded_kinds[k], s->cells[c], s->sealed, c);
  }
  // Columns left out of the row are marked for cell to fetch: with 5 columns of which 0, 1 and 3
  // are loaded, 2 and 4 are deferred.
  if (table.loaded_columns.size() != table.columns.size()) {
    for (size_t c = 0; c < table.columns.size(); ++c) s->deferred.set(c);
    for (int c : table.loaded_columns) s->deferred.reset(c);
  }
  s->loaded = true;
  s->in_db = true;
  s->missing = false;
  return s;
}

// Both answers are remembered, in loaded and missing, so a second call needs no query.
bool TransactionImpl::try_load(ObjectState* s) {
  if (s->loaded) return true;
  if (s->missing) return false;
  const Table& table = *s->table;
  sqlite3_stmt*& stmt = connection_.select_row[table.index];
  if (!stmt) {
    stmt = connection_.db.statement("SELECT " + select_list(table, "t0") + " FROM " + sql_name(table.name) +
                                    " AS t0 WHERE t0.id = ?");
  }
  StatementUse use(stmt);
  sqlite3_bind_int64(stmt, 1, s->id);
  if (connection_.db.step(stmt)) {
    materialize(stmt, table, 0);
    return true;
  }
  s->missing = true;
  s->in_db = false;
  return false;
}

void TransactionImpl::load_or_fail(ObjectState* s) {
  if (!try_load(s)) {
    invalid_value("object " + std::to_string(s->id) + " of " + s->table->name + " does not exist (any more)");
  }
}

const Entity& TransactionImpl::entity_of(ObjectState* s) {
  // The entity comes from the kind in the row, so a state known only by its id has to be loaded
  // first.
  if (!s->entity) ensure_loaded(s);
  return *s->entity;
}

// ---- Cells -------------------------------------------------------------------------------------

std::string TransactionImpl::associated_data(const Table& table, int column, std::int64_t id) const {
  // Gives, for instance, note.body#42. The same text is used to seal and to open, which ties a
  // sealed value to its place; a renamed table or column would no longer match the values already
  // stored.
  return table.name + "." + table.columns[column].name + "#" + std::to_string(id);
}

const Value& TransactionImpl::cell(ObjectState* s, int column) {
  ensure_loaded(s);
  // Deferred first, sealed second: the value just fetched may itself be encrypted, and read_cell
  // is handed the sealed mask that is tested next.
  if (s->deferred.test(column)) {
    const Table& table = *s->table;
    sqlite3_stmt* stmt = connection_.db.statement("SELECT " + sql_name(table.columns[column].name) + " FROM " +
                                                  sql_name(table.name) + " WHERE id = ?");
    StatementUse use(stmt);
    sqlite3_bind_int64(stmt, 1, s->id);
    if (connection_.db.step(stmt)) read_cell(stmt, 0, cell_kind(table.columns[column]), s->cells[column], s->sealed, column);
    s->deferred.reset(column);
  }
  if (s->sealed.test(column)) {
    const Column& c = s->table->columns[column];
    const auto& sealed = std::get<Bytes>(s->cells[column]);
    auto opened = open_sealed(stack_.store_key(), associated_data(*s->table, column, s->id), sealed);
    if (!opened) {
      throw StoreError(StoreErrorCode::decryption_failed,
                       "an encrypted value of " + s->table->name + "." + c.name + " does not open with the store's key");
    }
    if (c.type == AttributeType::string) {
      // The assignment replaces the bytes that the reference sealed points to, so the reference
      // must not be used after it.
      s->cells[column] = std::string(opened->begin(), opened->end());
    } else {
      s->cells[column] = std::move(*opened);
    }
    // The plain value stays in the cell for later reads; dirty is not set, as the stored value has
    // not changed.
    s->sealed.reset(column);
  }
  return s->cells[column];
}

Value TransactionImpl::sealed_cell(ObjectState* s, int column) {
  const Column& c = s->table->columns[column];
  const Value& v = s->cells[column];
  // Fold columns, unencrypted columns and nulls go out as they are. A cell still sealed already
  // holds its ciphertext and must not be sealed twice.
  if (!c.attribute || c.fold || !c.attribute->encrypted() || is_null(v) || s->sealed.test(column)) return v;
  const std::string aad = associated_data(*s->table, column, s->id);
  if (const auto* text = std::get_if<std::string>(&v)) {
    return seal(stack_.store_key(), aad, reinterpret_cast<const std::uint8_t*>(text->data()), text->size());
  }
  const auto& bytes = std::get<Bytes>(v);
  return seal(stack_.store_key(), aad, bytes.data(), bytes.size());
}

void TransactionImpl::read_only_fault() const {
  throw StoreError(StoreErrorCode::read_only, "this store transaction only reads");
}

void TransactionImpl::deleted_fault(ObjectState* s) const {
  invalid_value("the " + s->table->name + " object was deleted in this transaction");
}

void TransactionImpl::note_change(ObjectState* s, int property) {
  // Only the first new property of an object in a savepoint saves its mask: if {2} is set and 3
  // and 4 follow, one copy of {2} is kept.
  if (!savepoints_.empty() && !s->changed.test(property)) {
    const std::uint64_t innermost = savepoints_.back().number;
    if (s->changed_saved_in != innermost) {
      changed_masks_.emplace_back(s, s->changed);
      s->changed_saved_in = innermost;
    }
  }
  s->changed.set(property);
  if (!s->queued_changed) {
    s->queued_changed = true;
    changed_.push_back(s);
  }
}

// The order counts: the entity can be read only after ensure_loaded. An attribute of another table
// is refused because its column number would index the wrong cells.
void TransactionImpl::check_writable(ObjectState* s, const Attribute& a) {
  require_write();
  require_live(s);
  ensure_loaded(s);
  if (!s->entity->has_property(a.property) || a.owner->table() != s->table) {
    invalid_value("entity " + s->entity->name() + " has no attribute " + a.name);
  }
}

void TransactionImpl::write_integer(ObjectState* s, const Attribute& a, std::int64_t v) {
  check_writable(s, a);
  // Unlike write_attribute, which converts, this refuses an integer for a real attribute.
  if (!is_integer_type(a.type)) invalid_value(s->entity->name() + "." + a.name + " does not hold integers");
  check_integer(a, s->entity->name(), v);
  const int col = a.column;
  Value& cell = s->cells[col];
  auto* held = std::get_if<std::int64_t>(&cell);
  // An equal value makes no write and no change. Sealed and deferred cells are excluded, since
  // what they hold is not the value.
  if (held && *held == v && !s->sealed.test(col) && !s->deferred.test(col)) return;
  if (held) {
    *held = v;
  } else {
    cell = v;
  }
  s->sealed.reset(col);
  s->deferred.reset(col);
  s->dirty.set(col);
  mark_changed(s, a.property);
  queue_flush(s);
}

// With count_as_change false the row is still written, but this write does not put the property
// among the changes.
void TransactionImpl::write_attribute(ObjectState* s, const Attribute& a, Value v, bool count_as_change) {
  check_writable(s, a);
  check_cell(a, s->entity->name(), v);
  const int col = a.column;
  if (!s->sealed.test(col) && !s->deferred.test(col) && s->cells[col] == v) return;
  s->cells[col] = std::move(v);
  s->sealed.reset(col);
  s->deferred.reset(col);
  s->dirty.set(col);
  // The folded copy is derived from the text and must change in the same write, or the two would
  // disagree; a null text gives a null copy.
  if (a.fold_column >= 0) {
    const auto* text = std::get_if<std::string>(&s->cells[col]);
    s->cells[a.fold_column] = text ? Value(fold_text(*text, fold_both)) : Value{};
    s->dirty.set(a.fold_column);
  }
  if (count_as_change) mark_changed(s, a.property);
  queue_flush(s);
}

// ---- Creation ----------------------------------------------------------------------------------

std::int64_t TransactionImpl::allocate_id(const Table& table) {
  // The store is asked once per table; later ids are counted in memory. With a sequence at 40 and
  // a highest row of 37, last becomes 40 and the new object gets 41.
  auto& last = last_id_[table.index];
  if (!last) {
    sqlite3_stmt*& stmt = connection_.last_id[table.index];
    if (!stmt) {
      // The highest id is read from the end of the table itself (NOT INDEXED): on statistics
      // gathered while the table was small, SQLite reads max(id) by walking a whole covering
      // index (local_draft of the messages, say), which costs every new transaction a scan of
      // a table that has grown since.
      stmt = connection_.db.statement(
          "SELECT max(coalesce((SELECT last FROM nova_sequence WHERE name = ?), 0), coalesce((SELECT max(id) FROM " +
          sql_name(table.name) + " NOT INDEXED), 0))");
    }
    StatementUse use(stmt);
    sqlite3_bind_text(stmt, 1, table.name.data(), static_cast<int>(table.name.size()), SQLITE_STATIC);
    connection_.db.step(stmt);
    last = sqlite3_column_int64(stmt, 0);
  }
  return ++*last;
}

ObjectState* TransactionImpl::create(const Entity& entity) {
  require_write();
  if (entity.is_abstract() || !entity.table()) invalid_value("entity " + entity.name() + " is abstract");
  const Table& table = *entity.table();
  const std::int64_t id = allocate_id(table);
  ObjectState& s = pool_.make();
  s.txn = this;
  s.table = &table;
  s.entity = &entity;
  s.id = id;
  fresh_cells(&s);
  for (int c : entity.columns()) {
    const Column& column = table.columns[c];
    if (!column.attribute || column.fold) continue;
    // Numbers and booleans start at 0; dates, strings, data and UUIDs stay null.
    if (is_integer_type(column.type) && column.type != AttributeType::date) {
      s.cells[c] = column.type == AttributeType::decimal ? decimal_to_stored(0) : std::int64_t{0};
    } else if (column.type == AttributeType::real) {
      s.cells[c] = 0.0;
    }
  }
  s.loaded = true;
  s.inserted = true;
  // No row anywhere refers to a new id yet (ids are never given twice), so the object's member
  // sets start known and empty; every link made from now on keeps loaded sets in step.
  s.sets_start_empty = true;
  identity_[table.index].find_or_reserve(id) = &s;
  queue_flush(&s);
  // Queued here rather than through note_change, as a new object has no changed property yet but
  // must still reach run_save_hooks and build_commit_info.
  s.queued_changed = true;
  changed_.push_back(&s);
  Object object = handle(&s);
  // Last, when the object is registered and queued, so that a hook can work on it through its
  // handle.
  for (const ObjectHook* hook : entity.insert_hooks()) (*hook)(object);
  return &s;
}

Object TransactionImpl::remembered(const std::string& key) {
  const auto found = remembered_.find(key);
  if (found == remembered_.end()) return {};
  ObjectState* s = found->second;
  // An entry whose object is gone is dropped on this lookup, and the caller gets an empty Object.
  if (s->deleted || !try_load(s)) {
    remembered_.erase(found);
    return {};
  }
  return handle(s);
}

void TransactionImpl::add_after_commit(std::function<void()> work) {
  require_write();
  after_commit_.push_back(std::move(work));
}

void TransactionImpl::add_after_rollback(std::function<void()> work) {
  require_write();
  after_rollback_.push_back(std::move(work));
}

// Runs the work newest first, down to first: with 5 entries and first 2, entries 4, 3 and 2 run.
// Each is taken off before it runs, so work that throws is reported and not repeated.
void TransactionImpl::run_after_rollback(size_t first) noexcept {
  while (after_rollback_.size() > first) {
    std::function<void()> work = std::move(after_rollback_.back());
    after_rollback_.pop_back();
    try {
      work();
    } catch (const std::exception& e) {
      stack_.logger->report_error(std::string("after-rollback work failed: ") + e.what());
    } catch (...) {
      stack_.logger->report_error("after-rollback work failed");
    }
  }
}

// ---- Flush and commit --------------------------------------------------------------------------

void TransactionImpl::require_open() const {
  // After SQLite ended the transaction itself (a full disk, an I/O error), writes would run
  // outside any transaction and commit one by one.
  if (sqlite3_get_autocommit(connection_.db.handle())) {
    throw StoreError(StoreErrorCode::sqlite, "SQLite ended the store transaction; nothing more can be written in it");
  }
}

void TransactionImpl::flush() {
  if (!write_) return;
  require_open();
  // The size is read on each round because save hooks run by flush_object can queue more objects.
  // Rows go before links.
  for (size_t i = 0; i < flush_queue_.size();) i += flush_from(i);
  flush_queue_.clear();
  flush_links();
}

size_t TransactionImpl::flush_from(size_t first) {
  // New rows of one entity queued one after another go in as one statement of several rows:
  // SQLite syncs a substring index at every statement that writes it (its pending terms become
  // a segment of their own), so one statement a row would cost a segment, and merges, a row.
  constexpr size_t batch_sizes[] = {1024, 256, 64, 16, 4};
  ObjectState* s = flush_queue_[first];
  auto new_row_like_first = [&](const ObjectState* o) {
    // insert_rows binds cells as they are, so tables with encrypted columns go row by row through
    // flush_object, which seals them. One statement also needs one entity, for its column list.
    return !o->deleted && !o->in_db && o->entity == s->entity && o->table->encrypted_columns == 0;
  };
  // A statement binds at most SQLite's limit of parameters.
  const size_t parameters = static_cast<size_t>(sqlite3_limit(connection_.db.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1));
  // Each row binds its columns plus id and kind: with a limit of 32,766 and 60 columns, 32766 / 62
  // = 528, so batches of 256 are the largest.
  const size_t most = std::min(batch_sizes[0], parameters / (s->entity->columns().size() + 2));
  size_t run = 0;
  while (first + run < flush_queue_.size() && run < most && new_row_like_first(flush_queue_[first + run])) ++run;
  // Fixed sizes keep the number of prepared statements small. A run of 100 goes in as 64, 16, 16
  // and 4 over four calls; fewer than 4 rows go one by one.
  for (size_t rows : batch_sizes) {
    if (run < rows) continue;
    insert_rows(&flush_queue_[first], rows);
    return rows;
  }
  flush_object(s);
  return 1;
}

void TransactionImpl::insert_rows(ObjectState* const* states, size_t rows) {
  const Entity& entity = *states[0]->entity;
  const Table& table = *states[0]->table;
  sqlite3_stmt*& stmt = connection_.batch_inserts[{&entity, rows}];
  if (!stmt) {
    std::string names = "id, kind";
    std::string marks = "(?, ?";
    for (int c : entity.columns()) {
      names += ", " + sql_name(table.columns[c].name);
      marks += ", ?";
    }
    marks += ")";
    std::string values = marks;
    for (size_t i = 1; i < rows; ++i) values += ", " + marks;
    stmt = connection_.db.statement("INSERT INTO " + sql_name(table.name) + "(" + names + ") VALUES " + values);
  }
  {
    StatementUse use(stmt);
    int index = 1;
    for (size_t i = 0; i < rows; ++i) {
      ObjectState* s = states[i];
      sqlite3_bind_int64(stmt, index++, s->id);
      sqlite3_bind_int64(stmt, index++, entity.kind());
      for (int c : entity.columns()) Connection::bind(stmt, index++, s->cells[c]);
    }
    connection_.db.run(stmt);
  }
  // Marked only after the statement has run: if it throws, the states are still queued and dirty.
  for (size_t i = 0; i < rows; ++i) {
    states[i]->queued_flush = false;
    states[i]->in_db = true;
    states[i]->dirty.reset();
  }
}

// Writes only what the coming query could see: objects of the wanted tables and links of the
// wanted joins. The others stay queued in their order.
void TransactionImpl::flush_for(const std::vector<const Table*>& tables, const std::vector<const JoinTable*>& joins) {
  if (!write_) return;
  require_open();
  bool links_pending = false;
  for (const JoinTable* join : joins) links_pending = links_pending || !links_[join->index].empty();
  if (flush_queue_.empty() && !links_pending) return;  // nothing pending: the common case of a lookup
  // The wanted tables and the objects left pending go into buffers kept for the transaction:
  // this runs before every query and member-set read.
  std::vector<char>& wanted = flush_wanted_;
  wanted.assign(model_.tables().size(), 0);
  for (const Table* table : tables) wanted[table->index] = 1;
  // The rows at both ends of a join go in before its links.
  for (const JoinTable* join : joins) {
    wanted[join->source->owner->table()->index] = 1;
    wanted[join->source->target->table()->index] = 1;
  }
  std::vector<ObjectState*>& rest = flush_rest_;
  rest.clear();
  size_t i = 0;
  try {
    while (i < flush_queue_.size()) {
      ObjectState* s = flush_queue_[i];
      if (wanted[s->table->index]) {
        i += flush_from(i);
      } else {
        rest.push_back(s);
        ++i;
      }
    }
  } catch (...) {
    // What was not written stays pending, the object that failed included.
    flush_queue_[i]->queued_flush = true;
    rest.insert(rest.end(), flush_queue_.begin() + static_cast<std::ptrdiff_t>(i), flush_queue_.end());
    flush_queue_.swap(rest);
    throw;
  }
  flush_queue_.swap(rest);
  if (links_pending) {
    for (const JoinTable* join : joins) flush_links(*join);
  }
}

void TransactionImpl::flush_object(ObjectState* s) {
  s->queued_flush = false;
  const Table& table = *s->table;
  Connection& db = connection_.db;
  if (s->deleted) {
    s->dirty.reset();
    // Noted even for an object never stored, so write_sequences keeps its id from being given
    // again.
    deleted_up_to_[table.index] = std::max(deleted_up_to_[table.index], s->id);
    if (!s->in_db) return;
    sqlite3_stmt* stmt = db.statement("DELETE FROM " + sql_name(table.name) + " WHERE id = ?");
    {
      StatementUse use(stmt);
      sqlite3_bind_int64(stmt, 1, s->id);
      db.run(stmt);
    }
    // Link rows naming this id go too; the table may be at the source or the target end of a join.
    for (const auto& [join, is_source] : stack_.joins_of_table[table.index]) {
      sqlite3_stmt* links = db.statement("DELETE FROM " + sql_name(join->name) + " WHERE " +
                                         (is_source ? "source" : "target") + " = ?");
      StatementUse use(links);
      sqlite3_bind_int64(links, 1, s->id);
      db.run(links);
    }
    s->in_db = false;
    return;
  }
  std::vector<Value> sealed;  // encrypted forms, alive until the statement has run
  // Room for all is reserved at once, so a bound value does not move when the next is added.
  if (table.encrypted_columns > 0) sealed.reserve(static_cast<size_t>(table.encrypted_columns));
  const bool plain_table = table.encrypted_columns == 0;  // most tables: every cell binds as it is
  auto bind_cell = [&](sqlite3_stmt* stmt, int index, int column) {
    if (plain_table) {
      Connection::bind(stmt, index, s->cells[column]);
      return;
    }
    const Column& c = table.columns[column];
    if (c.attribute && !c.fold && c.attribute->encrypted() && !is_null(s->cells[column]) && !s->sealed.test(column)) {
      sealed.push_back(sealed_cell(s, column));
      Connection::bind(stmt, index, sealed.back());
    } else {
      Connection::bind(stmt, index, s->cells[column]);
    }
  };
  if (!s->in_db) {
    StoreConnection::InsertStatement& insert = connection_.inserts[s->entity];
    if (!insert.stmt) {
      std::string names = "id, kind";
      std::string marks = "?, ?";
      for (int c : s->entity->columns()) {
        names += ", " + sql_name(table.columns[c].name);
        marks += ", ?";
      }
      insert.stmt = db.statement("INSERT INTO " + sql_name(table.name) + "(" + names + ") VALUES (" + marks + ")");
      // Parameters count from 1 with id and kind first, so 4 columns use indexes 3 to 6 and need 7
      // places. holds tells what a parameter still has bound: 2 a number, 1 null, 0 something to
      // bind anew.
      insert.holds.assign(s->entity->columns().size() + 3, 0);
      insert.numbers.assign(insert.holds.size(), 0);
    }
    sqlite3_stmt* stmt = insert.stmt;
    StatementUse use(stmt);
    auto bind_number = [&](int index, std::int64_t number) {
      // SQLite keeps bindings across a reset, so a number equal to the previous row's need not be
      // bound again. Clearing the bindings elsewhere would break this.
      if (insert.holds[index] == 2 && insert.numbers[index] == number) return;
      sqlite3_bind_int64(stmt, index, number);
      insert.holds[index] = 2;
      insert.numbers[index] = number;
    };
    bind_number(1, s->id);
    bind_number(2, s->entity->kind());
    int index = 3;
    for (int c : s->entity->columns()) {
      const Value& cell = s->cells[c];
      const Column& column = table.columns[c];
      if (!plain_table && column.attribute && !column.fold && column.attribute->encrypted()) {
        bind_cell(stmt, index, c);
        insert.holds[index] = 0;
      } else if (const auto* number = std::get_if<std::int64_t>(&cell)) {
        bind_number(index, *number);
      } else if (is_null(cell)) {
        if (insert.holds[index] != 1) sqlite3_bind_null(stmt, index);
        insert.holds[index] = 1;
      } else {
        Connection::bind(stmt, index, cell);
        insert.holds[index] = 0;
      }
      ++index;
    }
    db.run(stmt);
    s->in_db = true;
    s->dirty.reset();
    return;
  }
  if (s->dirty.none()) return;
  // A stored object is written with what its save hooks add (its updateDate): run at commit,
  // after this write, they would change it again and cost a second UPDATE of the row.
  if (!s->save_hooks_ran && s->changed.any()) run_save_hooks(s);
  // Taken after the save hooks, which may dirty more columns. The mask is cut into two 64-bit
  // halves for the statement's key: columns 1 and 65 give low 2 and high 2.
  const auto low = (s->dirty & ColumnMask(~0ULL)).to_ullong();
  const auto high = (s->dirty >> 64).to_ullong();
  sqlite3_stmt*& stmt = connection_.updates[{table.index, low, high}];
  if (!stmt) {
    std::string sets;
    for (size_t c = 0; c < table.columns.size(); ++c) {
      if (!s->dirty.test(c)) continue;
      sets += (sets.empty() ? "" : ", ") + sql_name(table.columns[c].name) + " = ?";
    }
    stmt = db.statement("UPDATE " + sql_name(table.name) + " SET " + sets + " WHERE id = ?");
  }
  StatementUse use(stmt);
  int index = 1;
  // Must go through the columns in the same ascending order as the SET list above.
  for (size_t c = 0; c < table.columns.size(); ++c) {
    if (s->dirty.test(c)) bind_cell(stmt, index++, static_cast<int>(c));
  }
  sqlite3_bind_int64(stmt, index, s->id);
  db.run(stmt);
  s->dirty.reset();
}

void TransactionImpl::flush_links() {
  for (const auto& join : model_.joins()) flush_links(*join);
}

void TransactionImpl::flush_links(const JoinTable& join) {
  auto& pending = links_[join.index];
  if (pending.empty()) return;
  Connection& db = connection_.db;
  if (connection_.link_statements.size() < links_.size()) connection_.link_statements.resize(links_.size());
  auto& [add, remove] = connection_.link_statements[join.index];
  // OR IGNORE lets a link that is already stored be added again, and removing an absent one does
  // nothing; so links still pending after a failed statement can be written again.
  if (!add) add = db.statement("INSERT OR IGNORE INTO " + sql_name(join.name) + "(source, target) VALUES (?, ?)");
  if (!remove) remove = db.statement("DELETE FROM " + sql_name(join.name) + " WHERE source = ? AND target = ?");
  // In key order (the rows go into the join's b-tree one after the other), each link once,
  // with its last change: the stable sort keeps the changes of one link in the order made.
  std::stable_sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) {
    return a.first.source != b.first.source ? a.first.source < b.first.source : a.first.target < b.first.target;
  });
  for (size_t i = 0; i < pending.size(); ++i) {
    // Equal links are neighbours now, and only the last of them is written: added and then
    // removed, (3, 7) ends as one DELETE.
    if (i + 1 < pending.size() && pending[i + 1].first == pending[i].first) continue;
    const auto& [key, adding] = pending[i];
    sqlite3_stmt* stmt = adding ? add : remove;
    StatementUse use(stmt);
    sqlite3_bind_int64(stmt, 1, key.source);
    sqlite3_bind_int64(stmt, 2, key.target);
    db.run(stmt);
  }
  pending.clear();
}

void TransactionImpl::write_sequences() {
  // The highest id in a table is known from the table itself: the sequence only has to outlast
  // the rows taken out of it, so that their ids are not given again.
  sqlite3_stmt* stmt = nullptr;
  for (const auto& table : model_.tables()) {
    // Filled by flush_object, so this has to follow the flush.
    const std::int64_t deleted = deleted_up_to_[table->index];
    if (deleted == 0) continue;
    if (!stmt) {
      stmt = connection_.db.statement(
          "INSERT INTO nova_sequence(name, last) VALUES (?, ?) "
          "ON CONFLICT(name) DO UPDATE SET last = max(last, excluded.last)");
    }
    StatementUse use(stmt);
    sqlite3_bind_text(stmt, 1, table->name.data(), static_cast<int>(table->name.size()), SQLITE_STATIC);
    // If row 50 is deleted and nothing was created, last_id_ is empty and 50 is written; the next
    // id will be 51 even though the table may now end lower.
    sqlite3_bind_int64(stmt, 2, std::max(deleted, last_id_[table->index].value_or(0)));
    connection_.db.run(stmt);
  }
}

void TransactionImpl::run_save_hooks() {
  // By index, because a hook may change further objects and so append to changed_; these are
  // reached in the same walk.
  for (size_t i = 0; i < changed_.size(); ++i) {
    ObjectState* s = changed_[i];
    if (s->deleted || s->save_hooks_ran) continue;
    run_save_hooks(s);
  }
}

void TransactionImpl::run_save_hooks(ObjectState* s) {
  // Set before the hooks run, so that their own writes cannot start them again.
  s->save_hooks_ran = true;
  if (!try_load(s)) return;
  const auto& hooks = s->entity->save_hooks();
  if (hooks.empty()) return;
  Object object = handle(s);
  for (const ObjectHook* hook : hooks) (*hook)(object);
}

void TransactionImpl::build_commit_info() {
  CommitInfo info;
  for (ObjectState* s : changed_) {
    // Created and deleted in one transaction: others never saw it, so it is not reported.
    if (s->inserted && s->deleted) continue;
    if (!s->entity && !try_load(s)) continue;
    ChangedObject change{ObjectId{s->table, s->id}, s->entity, s->changed};
    if (s->deleted) {
      change.keys.reset();
      info.deleted.push_back(change);
    } else if (s->inserted) {
      info.inserted.push_back(change);
    } else if (s->changed.any()) {
      info.updated.push_back(change);
    }
  }
  commit_info_ = std::move(info);
}

void TransactionImpl::commit() {
  // A reading transaction has nothing to flush or report; COMMIT just ends it.
  if (!write_) {
    sqlite3_stmt* stmt = connection_.db.statement("COMMIT");
    StatementUse use(stmt);
    connection_.db.run(stmt);
    return;
  }
  // The order is needed: hooks may write, so they precede the flush; the flush finds the deleted
  // ids for the sequences.
  run_save_hooks();
  flush();
  write_sequences();
  build_commit_info();
  // fetch_add returns the old count, so a counter at 7 gives sequence 8. A transaction without
  // reported changes takes no number.
  if (!commit_info_.empty()) commit_info_.sequence = stack_.commit_sequence.fetch_add(1) + 1;
  sqlite3_stmt* stmt = connection_.db.statement("COMMIT");
  StatementUse use(stmt);
  connection_.db.run(stmt);
}

void TransactionImpl::rollback() noexcept {
  sqlite3* db = connection_.db.handle();
  // SQLite may have ended the transaction already (a full disk, an I/O error): nothing of it
  // was kept either way.
  if (!sqlite3_get_autocommit(db)) {
    char* message = nullptr;
    // The function is noexcept, so a failed ROLLBACK goes to store_fatal instead of an exception.
    if (sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, &message) != SQLITE_OK) {
      std::string text = std::string("cannot roll back a store transaction: ") + (message ? message : "unknown error");
      sqlite3_free(message);
      store_fatal(*stack_.logger, text, __FILE__, __LINE__, __func__);
    }
  }
  // Once the database is back at its old state, all the after-rollback work runs, from the last
  // added to the first.
  run_after_rollback(0);
}

}  // namespace nova::data::detail
