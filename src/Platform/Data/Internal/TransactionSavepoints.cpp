// Savepoints inside a write transaction. Opening one first writes every pending change, so the
// file holds all that was done before it; SQLite's savepoint then keeps the file's side. A
// rollback returns the file to that state and the objects follow it: objects made inside the
// savepoint are gone (deleted, never written), objects deleted inside it live again, and every
// other object forgets its loaded cells and member sets and reads them from the file when next
// used. The change record and the after-commit work lose what the savepoint added.
// A savepoint opened before the transaction has written anything (the usual case: a bunch of
// messages built at the start of a write transaction) costs SQLite a copy of every page it
// changes into its statement journal. Such a savepoint needs none: rolling it back is rolling
// back the whole SQLite transaction and beginning it again, which leaves the file as it was
// when the savepoint opened.
#include "Platform/Data/Internal/TransactionImpl.h"
#include "Platform/Data/StoreError.h"

namespace nova::data::detail {

namespace {

void run_control(Connection& db, const char* sql) {
  sqlite3_stmt* stmt = db.statement(sql);
  StatementUse use(stmt);
  db.run(stmt);
}

// Back to a fault of the stored row: read again from the file at its next use.
void forget_loaded_state(ObjectState* s) {
  s->cells.clear();
  s->dirty.reset();
  s->sealed.reset();
  s->deferred.reset();
  s->sets.reset();
  s->sets_start_empty = false;
  s->loaded = false;
  s->in_db = true;
  s->missing = false;
  s->queued_flush = false;
  // What its save hooks wrote is undone with the rest: they run again when it is saved.
  s->save_hooks_ran = false;
}

}  // namespace

bool TransactionImpl::file_unchanged() const {
  return sqlite3_total_changes64(connection_.db.handle()) == changes_at_start_;
}

void TransactionImpl::begin_savepoint() {
  require_write();
  flush();
  // Only the outermost savepoint can stand for the whole transaction.
  const bool whole = savepoints_.empty() && file_unchanged();
  if (!whole) run_control(connection_.db, "SAVEPOINT nova_savepoint");
  savepoints_.push_back({pool_.size(), changed_.size(), changed_masks_.size(), ++savepoints_opened_,
                         deleted_inside_.size(), after_commit_.size(), after_rollback_.size(), whole});
}

void TransactionImpl::release_savepoint() {
  if (savepoints_.empty()) throw StoreError(StoreErrorCode::misuse, "no savepoint is open");
  // The savepoint's own changes reach the file while it can still undo them.
  flush();
  if (!savepoints_.back().whole) run_control(connection_.db, "RELEASE nova_savepoint");
  savepoints_.pop_back();
  if (savepoints_.empty()) {
    changed_masks_.clear();
    deleted_inside_.clear();
  }
}

void TransactionImpl::rollback_savepoint() {
  if (savepoints_.empty()) throw StoreError(StoreErrorCode::misuse, "no savepoint is open");
  const SavepointMark mark = savepoints_.back();
  savepoints_.pop_back();
  if (sqlite3_get_autocommit(connection_.db.handle())) {
    // SQLite rolled the whole transaction back itself (a full disk, an I/O error): nothing is
    // left to go back to, and the transaction can only fail.
    savepoints_.clear();
    throw StoreError(StoreErrorCode::sqlite, "SQLite ended the store transaction; its savepoint cannot be rolled back");
  }
  if (mark.whole) {
    // Nothing was written before the savepoint opened: the transaction starts again.
    run_control(connection_.db, "ROLLBACK");
    try {
      run_control(connection_.db, "BEGIN IMMEDIATE");
    } catch (...) {
      savepoints_.clear();
      throw;
    }
    changes_at_start_ = sqlite3_total_changes64(connection_.db.handle());
  } else {
    run_control(connection_.db, "ROLLBACK TO nova_savepoint");
    run_control(connection_.db, "RELEASE nova_savepoint");
  }

  // Pending changes were all made inside the savepoint.
  for (ObjectState* s : flush_queue_) s->queued_flush = false;
  flush_queue_.clear();
  for (auto& pending : links_) pending.clear();

  // The change record as it was.
  for (size_t i = mark.changed; i < changed_.size(); ++i) changed_[i]->queued_changed = false;
  changed_.resize(mark.changed);
  // Newest first, so that each state ends with the marks it had when the savepoint opened.
  for (size_t i = changed_masks_.size(); i > mark.changed_masks; --i) {
    const auto& [s, marks] = changed_masks_[i - 1];
    s->changed = marks;
    s->changed_saved_in = 0;
  }
  changed_masks_.resize(mark.changed_masks);
  for (size_t i = mark.deleted; i < deleted_inside_.size(); ++i) deleted_inside_[i]->deleted = false;
  deleted_inside_.resize(mark.deleted);
  after_commit_.resize(mark.after_commit);

  // The identity map: objects made inside the savepoint die, the others read the file again.
  const size_t states = pool_.size();
  for (size_t i = 0; i < states; ++i) {
    ObjectState* s = pool_.at(i);
    if (i >= mark.states && s->inserted) {
      s->deleted = true;
      s->in_db = false;
      s->dirty.reset();
      s->queued_flush = false;
      continue;
    }
    if (s->deleted) continue;  // deleted before the savepoint
    forget_loaded_state(s);
  }
  run_after_rollback(mark.after_rollback);
}

}  // namespace nova::data::detail
