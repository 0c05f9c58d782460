// The unit an OperationQueue runs: an object with a life of its own (ready, executing,
// finished), a cancelled mark, dependencies on other operations, a queue priority and a name.
//
// The base is a synchronous operation: the queue calls start(), which runs main() and is
// finished when main() returns. An asynchronous operation overrides start() (and is_executing,
// is_finished, is_asynchronous), keeps its own state, and announces every change of it with
// will_change_value / did_change_value so that its queue and the operations that depend on it
// learn of it; it holds its queue's slot until is_finished() turns true.
//
// Readiness: an operation is ready when all its dependencies are finished, or when it is
// cancelled (a cancelled operation is started by its queue like any ready one; it is up to
// start() to end at once). A queue never starts an operation that is not ready.
//
// Operations are always owned through std::shared_ptr (create them with std::make_shared).
// Everything here is safe from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace nova {

namespace detail {
class QueueCore;
}

// Among the ready operations of one queue, a higher priority starts first; equal priorities
// start in the order they were added. The values are those of the platform this replaces
// (very high is 8).
enum class QueuePriority : int { very_low = -8, low = -4, normal = 0, high = 4, very_high = 8 };

class Operation : public std::enable_shared_from_this<Operation> {
 public:
  Operation();
  virtual ~Operation();
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  // Called once by the queue on a worker thread (on the main thread for OperationQueue::main())
  // when the operation is ready and a slot is free. The base: a cancelled operation becomes
  // finished without running main(); otherwise executing, main(), finished.
  virtual void start();
  // The body of a synchronous operation; the base does nothing.
  virtual void main();
  // Marks the operation cancelled (for good) and makes it ready. The base does nothing else;
  // subclasses override it to stop their work and call the base.
  virtual void cancel();

  bool is_cancelled() const { return cancelled_.load(); }
  virtual bool is_executing() const;
  virtual bool is_finished() const;
  virtual bool is_asynchronous() const;
  // Cancelled, or every dependency finished.
  virtual bool is_ready() const;
  // A text for logs: the class name and the name.
  virtual std::string description() const;

  // Makes this operation wait until `op` has finished. Set dependencies before queueing (they
  // may be added later, but an operation already started is not stopped). An operation keeps
  // its dependencies (strongly) for its whole life.
  void add_dependency(const std::shared_ptr<Operation>& op);
  void remove_dependency(const std::shared_ptr<Operation>& op);
  std::vector<std::shared_ptr<Operation>> dependencies() const;
  // The first dependency, or nullptr (cheaper than dependencies().front()).
  std::shared_ptr<Operation> first_dependency() const;

  // Read when the operation is added to a queue; set it before.
  QueuePriority queue_priority() const { return priority_.load(); }
  void set_queue_priority(QueuePriority priority) { priority_.store(priority); }

  std::string name() const;
  void set_name(std::string name);

  // Blocks the calling thread until the operation is finished (tests; never on the thread that
  // must finish it).
  void wait_until_finished();

 protected:
  // State-change notices. Keys: "isReady", "isExecuting", "isFinished", "isCancelled".
  // Call will_change_value before and did_change_value after changing what the matching is_…
  // returns. did_change_value("isFinished") with is_finished() now true releases the queue's
  // slot and wakes the operations that depend on this one; "isReady" makes the queue look at
  // the operation again. The other keys carry no action. Overrides must call the base.
  virtual void will_change_value(std::string_view key);
  virtual void did_change_value(std::string_view key);

  // The two halves of the base cancel(), for a subclass that must do its own part of a cancel
  // before its queue may start it: sets the mark (returns false when it was set already), and
  // announces that the operation is now ready.
  bool mark_cancelled() { return !cancelled_.exchange(true); }
  void announce_ready();

 private:
  friend class detail::QueueCore;

  enum BaseState : int { base_ready, base_executing, base_finished };
  void dependency_finished();
  void announce_finished();

  std::atomic<bool> cancelled_{false};
  std::atomic<int> base_state_{base_ready};
  std::atomic<QueuePriority> priority_{QueuePriority::normal};
  std::atomic<bool> finish_announced_{false};

  mutable std::mutex mutex_;
  std::condition_variable finished_cv_;
  int finish_waiters_ = 0;
  std::string name_;
  std::vector<std::shared_ptr<Operation>> dependencies_;
  std::vector<std::weak_ptr<Operation>> dependents_;
  // The queue that holds the operation (set while it is queued) and the operation's place in it.
  std::shared_ptr<detail::QueueCore> queue_;
  std::uint64_t queue_sequence_ = 0;
  bool queued_once_ = false;
};

// A synchronous operation that runs one function.
class BlockOperation : public Operation {
 public:
  explicit BlockOperation(std::function<void()> work) : work_(std::move(work)) {}
  void main() override;

 private:
  std::function<void()> work_;
};

}  // namespace nova
