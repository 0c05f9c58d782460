/*
 * Holds the operations of one queue as blocked, ready by priority, or running, and moves them
 * between these places under mutex_. add claims and places operations, then schedule takes those
 * that fit the free slots and dispatches them to the main queue or the worker pool. run starts an
 * operation and then looks for the next ones on the same thread. Operations report back through
 * operation_may_be_ready and operation_finished, which refill the slots unless the running thread
 * will do so. Operations are started and dispatched with mutex_ released.
 */
#include "Platform/Dispatch/detail/QueueCore.h"

#include "Platform/Dispatch/detail/WorkerPool.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace nova::detail {

namespace {
thread_local Operation* t_running_operation = nullptr;

class RunningScope {
 public:
  // Keeps the outer operation, so that a nested start() on this thread does not leave
  // running_here() null afterwards.
  explicit RunningScope(Operation* op) : previous_(t_running_operation) { t_running_operation = op; }
  ~RunningScope() { t_running_operation = previous_; }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;

 private:
  Operation* previous_;
};
}  // namespace

Operation* QueueCore::running_here() { return t_running_operation; }

QueueCore::QueueCore(std::string name, int max_concurrent, QualityOfService qos, bool on_main)
    : name_(std::move(name)), max_concurrent_(max_concurrent), qos_(qos), on_main_(on_main) {}

// Cuts the numeric priority into bands, level 0 being served first: 5 gives level 1, 3 and -3 give
// level 2, -4 gives level 3.
std::size_t QueueCore::level_of(QueuePriority priority) {
  int value = static_cast<int>(priority);
  if (value >= 8) return 0;
  if (value >= 4) return 1;
  if (value > -4) return 2;
  if (value > -8) return 3;
  return 4;
}

void QueueCore::add(const std::vector<std::shared_ptr<Operation>>& ops) {
  auto self = shared_from_this();
  for (const auto& op : ops) {
    if (!op) throw std::invalid_argument("operation queue: null operation");
  }
  // Claim every operation first, so that a bad one leaves the queue untouched.
  for (std::size_t i = 0; i < ops.size(); ++i) {
    bool claimed;
    {
      std::lock_guard lock(ops[i]->mutex_);
      claimed = !ops[i]->queued_once_ && !ops[i]->is_finished();
      if (claimed) {
        ops[i]->queued_once_ = true;
        ops[i]->queue_ = self;
      }
    }
    if (!claimed) {
      // Only the claims made by this call are undone; operation i was claimed elsewhere or has
      // finished. For {a, b, a} the third claim fails because a is already marked, and both a and
      // b are released.
      for (std::size_t j = 0; j < i; ++j) {
        std::lock_guard lock(ops[j]->mutex_);
        ops[j]->queue_.reset();
        ops[j]->queued_once_ = false;
      }
      throw std::invalid_argument("operation queue: an operation is queued once, and before it has finished");
    }
  }
  {
    std::lock_guard lock(mutex_);
    for (const auto& op : ops) {
      // Numbered under the queue's lock, so concurrent add calls still give one total order.
      op->queue_sequence_ = ++next_sequence_;
      ++count_;
      place_locked(op);
    }
  }
  schedule();
}

void QueueCore::place_locked(const std::shared_ptr<Operation>& op) {
  if (op->is_ready()) {
    insert_ready_locked(op);
  } else {
    blocked_.emplace(op.get(), op);
  }
}

void QueueCore::insert_ready_locked(const std::shared_ptr<Operation>& op) {
  auto& level = ready_[level_of(op->queue_priority())];
  // Searches from the back, where a new operation belongs at once. One that was blocked goes back
  // to its place: sequence 3 lands between 2 and 5.
  auto it = level.end();
  while (it != level.begin() && (*(it - 1))->queue_sequence_ > op->queue_sequence_) --it;
  level.insert(it, op);
}

std::vector<std::shared_ptr<Operation>> QueueCore::take_startable_locked(std::size_t limit) {
  std::vector<std::shared_ptr<Operation>> taken;
  if (suspended_) return taken;
  // A negative maximum means no limit. The comparison keeps the unsigned subtraction from wrapping
  // when the maximum was lowered below what runs: 2 allowed with 3 running gives 0 free slots.
  std::size_t free = max_concurrent_ < 0 ? std::numeric_limits<std::size_t>::max()
                                         : (static_cast<std::size_t>(max_concurrent_) > running_.size()
                                                ? static_cast<std::size_t>(max_concurrent_) - running_.size()
                                                : 0);
  free = std::min(free, limit);
  for (auto& level : ready_) {
    while (taken.size() < free && !level.empty()) {
      std::shared_ptr<Operation> op = std::move(level.front());
      level.pop_front();
      if (!op->is_ready()) {  // a dependency added after it was queued
        blocked_.emplace(op.get(), op);
        continue;
      }
      // Counted as running before it is started, so the slot is already taken when the lock is
      // released and another thread cannot fill it too.
      running_.push_back(op);
      taken.push_back(std::move(op));
    }
    if (taken.size() >= free) break;
  }
  return taken;
}

void QueueCore::schedule() {
  std::vector<std::shared_ptr<Operation>> startable;
  {
    std::lock_guard lock(mutex_);
    startable = take_startable_locked(std::numeric_limits<std::size_t>::max());
  }
  for (auto& op : startable) dispatch(std::move(op));
}

void QueueCore::dispatch(std::shared_ptr<Operation> op) {
  // The job owns both the queue core and the operation, so neither can go away before run gets
  // them.
  auto job = [self = shared_from_this(), op = std::move(op)]() mutable { self->run(std::move(op)); };
  if (on_main_) {
    DispatchQueue::main()->async(std::move(job));
  } else {
    WorkerPool::shared().submit(std::move(job));
  }
}

// Reuses the thread: of three startable operations, two are dispatched and the first is run in the
// next turn of the loop. An operation still unfinished when start() returns stays in running_ and
// keeps its slot.
void QueueCore::run(std::shared_ptr<Operation> op) {
  while (op) {
    {
      RunningScope scope(op.get());
      op->start();
    }
    op.reset();
    // An operation that finished inside start() left the choice of the next one to us.
    std::vector<std::shared_ptr<Operation>> next;
    {
      std::lock_guard lock(mutex_);
      next = take_startable_locked(std::numeric_limits<std::size_t>::max());
    }
    for (std::size_t i = 1; i < next.size(); ++i) dispatch(std::move(next[i]));
    if (!next.empty()) op = std::move(next.front());
  }
}

// An operation may finish without having been started, so the blocked and ready places are
// searched too. One that is found nowhere changes nothing, which keeps count_ from being lowered
// twice for the same operation.
void QueueCore::operation_finished(Operation* op, bool by_runner) {
  std::shared_ptr<Operation> keep;  // released after the lock
  bool empty = false;
  {
    std::lock_guard lock(mutex_);
    auto running = std::find_if(running_.begin(), running_.end(),
                                [op](const std::shared_ptr<Operation>& o) { return o.get() == op; });
    if (running != running_.end()) {
      keep = std::move(*running);
      running_.erase(running);
    } else if (auto blocked = blocked_.find(op); blocked != blocked_.end()) {
      keep = std::move(blocked->second);
      blocked_.erase(blocked);
    } else {
      for (auto& level : ready_) {
        auto it = std::find_if(level.begin(), level.end(),
                               [op](const std::shared_ptr<Operation>& o) { return o.get() == op; });
        if (it != level.end()) {
          keep = std::move(*it);
          level.erase(it);
          break;
        }
      }
    }
    if (!keep) return;
    empty = --count_ == 0;
  }
  if (empty) empty_cv_.notify_all();
  // Without a runner about to look for more work, the freed slot has to be filled from here.
  if (!by_runner) schedule();
}

void QueueCore::operation_may_be_ready(const std::shared_ptr<Operation>& op, bool by_runner) {
  {
    std::lock_guard lock(mutex_);
    auto it = blocked_.find(op.get());
    // Readiness is asked again under the lock. When several reports arrive for one operation, the
    // first moves it and the later ones find no entry.
    if (it == blocked_.end() || !op->is_ready()) return;
    std::shared_ptr<Operation> ready = std::move(it->second);
    blocked_.erase(it);
    insert_ready_locked(ready);
  }
  if (!by_runner) schedule();
}

std::vector<std::shared_ptr<Operation>> QueueCore::operations(bool executing_only) const {
  std::vector<std::shared_ptr<Operation>> all;
  {
    std::lock_guard lock(mutex_);
    all.reserve(count_);
    all.insert(all.end(), running_.begin(), running_.end());
    if (!executing_only) {
      for (const auto& level : ready_) all.insert(all.end(), level.begin(), level.end());
      for (const auto& [ptr, op] : blocked_) all.push_back(op);
    }
  }
  if (executing_only) {
    // running_ also holds operations that are dispatched but have not begun, so the state is asked
    // of each one, after the lock is released.
    std::erase_if(all, [](const std::shared_ptr<Operation>& op) { return !op->is_executing(); });
  }
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a->queue_sequence_ < b->queue_sequence_; });
  return all;
}

std::size_t QueueCore::count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

// Waits for blocked and ready operations as well as running ones. An operation of this queue that
// calls it waits for itself, since it is counted until it finishes.
void QueueCore::wait_until_empty() {
  std::unique_lock lock(mutex_);
  empty_cv_.wait(lock, [this] { return count_ == 0; });
}

// Works on a snapshot, newest first, without holding mutex_, because a cancelled operation may
// report back to this queue and take that lock. Operations added after the snapshot are not
// cancelled.
void QueueCore::cancel_all() {
  auto all = operations(false);
  for (auto it = all.rbegin(); it != all.rend(); ++it) (*it)->cancel();
}

int QueueCore::max_concurrent() const {
  std::lock_guard lock(mutex_);
  return max_concurrent_;
}

void QueueCore::set_max_concurrent(int count) {
  {
    std::lock_guard lock(mutex_);
    // Every negative count is stored as -1, no limit; 0 lets nothing new start. Running operations
    // go on even when they exceed the new maximum.
    max_concurrent_ = count < 0 ? -1 : count;
  }
  schedule();
}

bool QueueCore::suspended() const {
  std::lock_guard lock(mutex_);
  return suspended_;
}

void QueueCore::set_suspended(bool suspended) {
  {
    std::lock_guard lock(mutex_);
    suspended_ = suspended;
  }
  // Suspending only holds back new starts; on resuming, what became ready meanwhile has to be
  // picked up here.
  if (!suspended) schedule();
}

std::string QueueCore::name() const {
  std::lock_guard lock(mutex_);
  return name_;
}

void QueueCore::set_name(std::string name) {
  std::lock_guard lock(mutex_);
  name_ = std::move(name);
}

}  // namespace nova::detail
