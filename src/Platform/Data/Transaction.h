// One store transaction: everything done through it commits or rolls back as a whole. It is
// handed to the body that a Stack runs and is valid only while that body runs, on its thread.
//
// Inside a write transaction objects are created, fetched, edited and deleted; fetches and
// counts see the transaction's own unsaved inserts, edits and deletions. Each object exists
// once per transaction (an identity map), so two fetches give the same handle.
#pragma once

#include "Platform/Data/FetchRequest.h"
#include "Platform/Data/Model.h"
#include "Platform/Data/Object.h"
#include "Platform/Data/Value.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string_view>
#include <vector>

namespace nova::data {

namespace detail {
class TransactionImpl;
}
namespace monitor {
class KeyCells;
}

class Transaction {
 public:
  const Model& model() const;
  bool is_read_only() const;
  // The time by the stack's clock.
  Date now() const;

  // A new object of a concrete entity; its insert hooks have run when this returns.
  Object create(const Entity& entity);
  Object create(std::string_view entity_name);

  std::vector<Object> fetch(const FetchRequest& request);
  // The ids of the matching objects, in order, read without loading the objects. With
  // `sort_keys`, the values of the request's sort keys are appended too, a row of
  // request.sort().size() cells per id, as stored (the order the store sorts them by); cells
  // that hold no rows yet take that width, and cells of another width are refused
  // (StoreError(misuse)). Room for `expected_rows` more rows (a count read before in the same
  // transaction) is made first, so that a long list is read into cells of its size instead of
  // growing into ones up to twice that.
  std::vector<ObjectId> fetch_ids(const FetchRequest& request, monitor::KeyCells* sort_keys = nullptr,
                                  std::size_t expected_rows = 0);
  // The first result, or a null handle.
  Object fetch_one(const FetchRequest& request);
  std::size_t count(const FetchRequest& request);
  // The object with that id, or a null handle when it does not exist (any more).
  Object object(ObjectId id);

  // Deletes the object, applying the delete rules of its relationships (cascade, nullify,
  // deny). Throws StoreError(delete_denied) and changes nothing when a deny rule holds it.
  void delete_object(const Object& object);

  // Runs `work` inside a savepoint of this transaction. When `work` throws, everything it did is
  // undone and its exception is returned, and the transaction goes on: its rows leave the file,
  // the objects it made are gone (their handles read as deleted), the objects it deleted are
  // back, every other object reads its stored values again, and the change record and the
  // after-commit work lose what it added. Null when `work` succeeded (its changes are kept).
  // Savepoints nest. What was pending before is written to the file first, and a failure of
  // that write is thrown, as is StoreError(sqlite) when SQLite has already ended the whole
  // transaction (then the transaction can only fail).
  std::exception_ptr savepoint(const std::function<void()>& work);

  // Ends the body here: nothing it did is saved, and the body fails with
  // StoreError(cancelled), which its caller receives like any other store error.
  [[noreturn]] void cancel();

  // Objects the caller found by a key of its own (made unique by the caller, the entity's name in
  // it), kept for the rest of the transaction, so that the next lookup by that key needs no
  // query. An object deleted since (or made in a savepoint that was rolled back) is not handed
  // out again; a change made since may have moved it off the key, which the caller checks.
  Object remembered(const std::string& key);
  void remember(std::string key, const Object& object);

  // Runs `work` after this transaction has committed (never after a rollback), on the thread
  // that committed, before the commit observers. Delete hooks use it to remove files.
  void after_commit(std::function<void()> work);
  // Runs `work` when what the transaction did up to now is undone: when the savepoint open at
  // this call rolls back (the innermost; one released passes it to the one around it), or when
  // the transaction itself rolls back or fails to commit; never once it has committed. It runs
  // on the thread that rolled back, right after the rollback, newest first, and must not use
  // the store. Writers of files use it so that a rollback leaves no file behind.
  void after_rollback(std::function<void()> work);

  // How many SQL statements the transaction's connection has run so far. Tests compare two
  // readings to show that reading loaded objects and their prefetched relationships runs none.
  std::uint64_t statement_count() const;

  explicit Transaction(detail::TransactionImpl* impl) : impl_(impl) {}
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

 private:
  detail::TransactionImpl* impl_;
};

}  // namespace nova::data
