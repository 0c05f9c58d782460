/*
 * Checks each store operation before handing it to the TransactionImpl that does the work. The
 * check compares serials, so a handle kept past its body, or carried to another thread, gets
 * StoreError(misuse). Errors leave as exceptions, which end the body and make the stack roll back;
 * savepoint alone catches them and returns them as a value.
 */
#include "Platform/Data/Transaction.h"

#include "Platform/Data/Internal/TransactionImpl.h"
#include "Platform/Data/StoreError.h"

namespace nova::data {

namespace {

// The current serial is 0 on a thread that runs no transaction.
detail::TransactionImpl& live(detail::TransactionImpl* impl) {
  if (detail::current_serial() != impl->serial()) {
    throw StoreError(StoreErrorCode::misuse, "a store transaction was used after it ended or on another thread");
  }
  return *impl;
}

}  // namespace

const Model& Transaction::model() const { return impl_->model(); }
bool Transaction::is_read_only() const { return !impl_->writable(); }
Date Transaction::now() const { return impl_->now(); }

Object Transaction::create(const Entity& entity) {
  auto& t = live(impl_);
  return t.handle(t.create(entity));
}

Object Transaction::create(std::string_view entity_name) { return create(model().entity_ref(entity_name)); }

std::vector<Object> Transaction::fetch(const FetchRequest& request) { return live(impl_).fetch(request); }

void Transaction::cancel() {
  // Misuse takes precedence over cancelled when the transaction is not current here.
  live(impl_);
  throw StoreError(StoreErrorCode::cancelled, "the transaction was cancelled");
}

Object Transaction::fetch_one(const FetchRequest& request) {
  // A copy, so the caller's request keeps its own limit.
  FetchRequest first = request;
  first.limit(1);
  auto rows = live(impl_).fetch_once(first);
  return rows.empty() ? Object() : rows.front();
}

std::vector<ObjectId> Transaction::fetch_ids(const FetchRequest& request, monitor::KeyCells* sort_keys,
                                             std::size_t expected_rows) {
  return live(impl_).fetch_ids(request, sort_keys, expected_rows);
}

std::size_t Transaction::count(const FetchRequest& request) { return live(impl_).count(request); }

Object Transaction::object(ObjectId id) { return live(impl_).object(id); }

void Transaction::delete_object(const Object& object) {
  auto& t = live(impl_);
  // A null handle is ignored, but only after the check above.
  if (!object) return;
  detail::ObjectState* s = object.state();
  object.entity();  // checks that the handle belongs to this transaction and thread
  if (s->txn != &t) throw StoreError(StoreErrorCode::misuse, "an object of another transaction cannot be deleted here");
  t.delete_object(s);
}

std::exception_ptr Transaction::savepoint(const std::function<void()>& work) {
  auto& t = live(impl_);
  // Outside the try: if the savepoint cannot begin, the error is thrown and nothing is rolled
  // back.
  t.begin_savepoint();
  try {
    work();
    // A failed release is also rolled back and returned. A cancel inside the work is caught too,
    // so the caller must rethrow the result to end the whole transaction.
    t.release_savepoint();
    return nullptr;
  } catch (...) {
    std::exception_ptr failure = std::current_exception();
    t.rollback_savepoint();
    return failure;
  }
}

void Transaction::after_commit(std::function<void()> work) { live(impl_).add_after_commit(std::move(work)); }

void Transaction::after_rollback(std::function<void()> work) { live(impl_).add_after_rollback(std::move(work)); }

Object Transaction::remembered(const std::string& key) { return live(impl_).remembered(key); }

void Transaction::remember(std::string key, const Object& object) {
  auto& t = live(impl_);
  // An empty fetch_one result can be passed straight in; nothing is kept for the key.
  if (!object) return;
  object.entity();  // checks that the handle belongs to this transaction and thread
  t.remember(std::move(key), object.state());
}

std::uint64_t Transaction::statement_count() const { return live(impl_).statement_count(); }

}  // namespace nova::data
