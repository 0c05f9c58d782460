// A queue of operations (see Operation.h): it starts each operation when it is ready and one of
// its slots is free, highest queue priority first, and in the order added among equals.
//
// - max_concurrent_operation_count: how many operations may run (be started and not finished)
//   at once; -1 (the default) means no limit, 1 makes a serial queue.
// - An asynchronous operation keeps its slot until it reports that it has finished, which may be
//   long after start() returned and on another thread.
// - A cancelled operation becomes ready and is started so that it can end itself.
// - cancel_all_operations cancels every operation not yet finished, from the last added to the
//   first.
// - Suspension stops the queue from starting operations; the running ones go on.
// - OperationQueue::main() runs its operations on the main thread, from the main queue.
//
// OperationQueue is a handle: copies refer to the same queue. The queue holds its operations
// until they finish, and each waiting or running operation holds its queue, so a queue outlives
// its last handle while it still has work. All members are safe from any thread.
#pragma once

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/Operation.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nova {

class OperationQueue {
 public:
  static constexpr int no_limit = -1;

  explicit OperationQueue(std::string name = {}, int max_concurrent_operation_count = no_limit,
                          QualityOfService qos = QualityOfService::normal);
  // The queue whose operations run on the main thread (one at a time).
  static OperationQueue main();

  // Queues the operation. An operation can be queued once only (std::invalid_argument
  // otherwise, also for a null or finished operation).
  void add_operation(const std::shared_ptr<Operation>& op);
  // Queues them all under one lock, so that none starts before all are in; with
  // `wait_until_finished` the call then waits until all of them have finished.
  void add_operations(const std::vector<std::shared_ptr<Operation>>& ops, bool wait_until_finished = false);
  template <class Op>
  void add_operations(const std::vector<std::shared_ptr<Op>>& ops, bool wait_until_finished = false) {
    add_operations(std::vector<std::shared_ptr<Operation>>(ops.begin(), ops.end()), wait_until_finished);
  }
  // Queues a synchronous operation that runs `work`, and returns it.
  std::shared_ptr<Operation> add_block(std::function<void()> work);

  // The operations queued and not finished yet, in the order added.
  std::vector<std::shared_ptr<Operation>> operations() const;
  // Those of them that are executing right now (started and not finished), in the order added.
  std::vector<std::shared_ptr<Operation>> executing_operations() const;
  std::size_t operation_count() const;

  int max_concurrent_operation_count() const;
  void set_max_concurrent_operation_count(int count);

  bool is_suspended() const;
  void set_suspended(bool suspended);

  // Cancels every queued, unfinished operation, from the last added to the first. The cancels
  // run on the calling thread, without any lock of the queue held (a cancel may finish
  // operations and run their completions at once).
  void cancel_all_operations();

  // Blocks until the queue holds no operation (tests; not on a thread the operations need).
  void wait_until_all_operations_are_finished();

  std::string name() const;
  void set_name(std::string name);
  QualityOfService qos() const;
  bool is_main() const;

  friend bool operator==(const OperationQueue& a, const OperationQueue& b) { return a.core_ == b.core_; }

 private:
  explicit OperationQueue(std::shared_ptr<detail::QueueCore> core) : core_(std::move(core)) {}
  std::shared_ptr<detail::QueueCore> core_;
};

}  // namespace nova
