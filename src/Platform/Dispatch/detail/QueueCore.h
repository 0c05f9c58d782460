// The shared state of one operation queue (OperationQueue is a handle to it).
#pragma once

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/Operation.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace nova::detail {

class QueueCore : public std::enable_shared_from_this<QueueCore> {
 public:
  QueueCore(std::string name, int max_concurrent, QualityOfService qos, bool on_main);

  void add(const std::vector<std::shared_ptr<Operation>>& ops);

  // From an operation: it has finished (its slot is free). `by_runner`: it finished inside its
  // own start() on the thread that runs it, which looks for the next operation itself.
  void operation_finished(Operation* op, bool by_runner);
  // From an operation: it may have become ready (a dependency finished, it was cancelled).
  void operation_may_be_ready(const std::shared_ptr<Operation>& op, bool by_runner);

  std::vector<std::shared_ptr<Operation>> operations(bool executing_only) const;
  std::size_t count() const;
  void wait_until_empty();
  void cancel_all();

  int max_concurrent() const;
  void set_max_concurrent(int count);
  bool suspended() const;
  void set_suspended(bool suspended);
  std::string name() const;
  void set_name(std::string name);
  QualityOfService qos() const { return qos_; }
  bool on_main() const { return on_main_; }

  // The operation whose start() the calling thread is running for a queue, or null.
  static Operation* running_here();

 private:
  static constexpr std::size_t priority_levels = 5;
  static std::size_t level_of(QueuePriority priority);

  void place_locked(const std::shared_ptr<Operation>& op);
  void insert_ready_locked(const std::shared_ptr<Operation>& op);
  std::vector<std::shared_ptr<Operation>> take_startable_locked(std::size_t limit);
  void schedule();
  void dispatch(std::shared_ptr<Operation> op);
  void run(std::shared_ptr<Operation> op);

  mutable std::mutex mutex_;
  std::condition_variable empty_cv_;
  std::string name_;
  int max_concurrent_;
  bool suspended_ = false;
  const QualityOfService qos_;
  const bool on_main_;
  std::uint64_t next_sequence_ = 0;
  // Ready and waiting for a slot, by priority (highest first), each in the order added.
  std::array<std::deque<std::shared_ptr<Operation>>, priority_levels> ready_;
  // Waiting for dependencies.
  std::unordered_map<Operation*, std::shared_ptr<Operation>> blocked_;
  // Started and not finished.
  std::vector<std::shared_ptr<Operation>> running_;
  std::size_t count_ = 0;
};

}  // namespace nova::detail
