// The data stack: one SQLite file in WAL mode with the schema of its model, one writer
// connection used by one transaction at a time, reader connections for read transactions, and
// one serial writer queue for asynchronous transactions.
//
//   auto stack = Stack::open({.file = path, .model = &model, .key_provider = keys});
//   int n = stack->perform_sync([](Transaction& t) { ...; return 1; });   // commits, or rolls back on throw
//   stack->perform_async([](Transaction& t) { return 42; },
//                        [](int v) { ... },                    // after the commit, on the writer queue
//                        [](std::exception_ptr e) { ... });    // the body's own error or a StoreError
//
// A body that throws rolls back everything it did and its exception reaches the caller
// unchanged. Transactions do not nest: starting one inside another (on the same thread) throws
// StoreError(misuse).
#pragma once

#include "Platform/Data/CommitInfo.h"
#include "Platform/Data/DataStep.h"
#include "Platform/Data/KeyProvider.h"
#include "Platform/Data/Model.h"
#include "Platform/Data/Object.h"
#include "Platform/Data/StoreLogger.h"
#include "Platform/Data/Transaction.h"
#include "Platform/Data/Value.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace nova::data {

struct StackOptions {
  std::filesystem::path file;
  const Model* model = nullptr;               // finalized; must outlive the stack
  std::shared_ptr<KeyProvider> key_provider;  // needed once an encrypted attribute is used
  std::shared_ptr<StoreLogger> logger;        // a silent logger when absent
  std::function<Date()> clock;                // the system clock when absent
  std::vector<DataStep> data_steps;           // in the order they run
};

using DeleteHook = std::function<void(Object&)>;
using CommitObserver = std::function<void(const CommitInfo&)>;
using FailureCallback = std::function<void(std::exception_ptr)>;

class Stack : public std::enable_shared_from_this<Stack> {
 public:
  // Opens (or makes) the file, turns on WAL, creates the schema of a new file and checks the
  // model version of an existing one, migrating a file of an older version of the same model
  // (Migration.h). Then each data step that the file has not recorded yet runs in a write
  // transaction of its own, which also records it; a step that throws is rolled back, reported
  // to the logger and tried again at the next open. Throws StoreError (open_failed,
  // model_mismatch, sqlite).
  static std::shared_ptr<Stack> open(StackOptions options);
  ~Stack();
  Stack(const Stack&) = delete;
  Stack& operator=(const Stack&) = delete;

  const Model& model() const;
  const std::filesystem::path& file() const;
  StoreLogger& logger() const;

  // A write transaction on the calling thread (waiting for the writer to be free).
  template <class F>
  auto perform_sync(F&& body) -> std::invoke_result_t<F&, Transaction&> {
    return run_returning(std::forward<F>(body), true);
  }
  // A read-only transaction on a reader connection: a consistent snapshot of the last commit;
  // any change throws StoreError(read_only).
  template <class F>
  auto perform_read(F&& body) -> std::invoke_result_t<F&, Transaction&> {
    return run_returning(std::forward<F>(body), false);
  }

  // A write transaction on the writer queue. `success` gets the body's value (nothing for a
  // void body) after the commit; `failure` gets the body's exception or the store's error.
  // Both run on the writer queue, after the transaction has ended.
  template <class F, class S, class E>
  void perform_async(F task, S success, E failure) {
    using R = std::invoke_result_t<F&, Transaction&>;
    if constexpr (std::is_void_v<R>) {
      enqueue_write([task = std::move(task)](Transaction& t) mutable { task(t); },
                    [success = std::move(success)]() mutable { success(); }, FailureCallback(std::move(failure)));
    } else {
      auto result = std::make_shared<std::optional<R>>();
      enqueue_write([task = std::move(task), result](Transaction& t) mutable { result->emplace(task(t)); },
                    [success = std::move(success), result]() mutable { success(std::move(**result)); },
                    FailureCallback(std::move(failure)));
    }
  }
  // Waits until every asynchronous transaction queued so far has ended.
  void drain();
  // Ends the use of the file (the process's last step, once no other thread works on the store):
  // the query planner's statistics are gathered as optimize does, the log is checkpointed into
  // the file and cut to nothing, and every connection is closed. A transaction asked for
  // afterwards, an asynchronous one still queued too, fails with StoreError(misuse). Again:
  // nothing (false). Returns whether the log was cut (false when a reader of another
  // connection still held it, or SQLite refused).
  bool close();
  bool closed() const;
  // Lets SQLite gather the query planner's statistics where they are missing or have grown out
  // of date (PRAGMA optimize, each index read no further than 400 rows), on the writer connection
  // once no write transaction runs; close does it too, first. A failure is reported to the
  // logger. Once closed: nothing. Inside a transaction, a commit observer or after-commit work:
  // StoreError(misuse).
  void optimize();

  // Runs for every object about to be deleted (cascaded ones too), inside the transaction,
  // while the object and its relationships can still be read. Hooks of an entity also run for
  // its sub-entities.
  void add_delete_hook(const Entity& entity, DeleteHook hook);
  // Observers run after each commit that changed something, on the committing thread.
  std::uint64_t add_commit_observer(CommitObserver observer);
  void remove_commit_observer(std::uint64_t id);

  // The process-wide stack the data operations use.
  static std::shared_ptr<Stack> default_stack();
  static void set_default_stack(std::shared_ptr<Stack> stack);

  struct Impl;

 private:
  explicit Stack(std::unique_ptr<Impl> impl);

  using Body = std::function<void(Transaction&)>;
  void run(const Body& body, bool write);
  void run_data_steps();
  void enqueue_write(Body body, std::function<void()> success, FailureCallback failure);

  template <class F>
  auto run_returning(F&& body, bool write) -> std::invoke_result_t<F&, Transaction&> {
    using R = std::invoke_result_t<F&, Transaction&>;
    if constexpr (std::is_void_v<R>) {
      run([&](Transaction& t) { body(t); }, write);
    } else {
      std::optional<R> result;
      run([&](Transaction& t) { result.emplace(body(t)); }, write);
      return std::move(*result);
    }
  }

  std::unique_ptr<Impl> impl_;
};

}  // namespace nova::data
