#include "Platform/Dispatch/Operation.h"

#include "Platform/Dispatch/detail/QueueCore.h"

#include <algorithm>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace nova {

Operation::Operation() = default;
Operation::~Operation() = default;

void Operation::start() {
  if (base_state_.load() != base_ready) return;  // started once only
  if (is_cancelled()) {
    will_change_value("isFinished");
    base_state_.store(base_finished);
    did_change_value("isFinished");
    return;
  }
  will_change_value("isExecuting");
  base_state_.store(base_executing);
  did_change_value("isExecuting");
  main();
  will_change_value("isExecuting");
  will_change_value("isFinished");
  base_state_.store(base_finished);
  did_change_value("isFinished");
  did_change_value("isExecuting");
}

void Operation::main() {}

void Operation::cancel() {
  if (mark_cancelled()) announce_ready();
}

void Operation::announce_ready() {
  will_change_value("isReady");
  did_change_value("isReady");
}

bool Operation::is_executing() const { return base_state_.load() == base_executing; }
bool Operation::is_finished() const { return base_state_.load() == base_finished; }
bool Operation::is_asynchronous() const { return false; }

bool Operation::is_ready() const {
  if (is_cancelled()) return true;
  std::lock_guard lock(mutex_);
  return std::all_of(dependencies_.begin(), dependencies_.end(),
                     [](const std::shared_ptr<Operation>& dep) { return dep->is_finished(); });
}

std::string Operation::description() const {
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
  std::string text = status == 0 && demangled ? demangled : typeid(*this).name();
  std::free(demangled);
  std::string own_name = name();
  if (!own_name.empty()) text += " " + own_name;
  return text;
}

void Operation::add_dependency(const std::shared_ptr<Operation>& op) {
  if (!op || op.get() == this) return;
  {
    std::lock_guard lock(mutex_);
    if (std::find(dependencies_.begin(), dependencies_.end(), op) != dependencies_.end()) return;
    dependencies_.push_back(op);
  }
  // A dependency that is already finished needs no notice: is_ready() reads its state.
  std::lock_guard lock(op->mutex_);
  if (!op->finish_announced_.load()) op->dependents_.push_back(weak_from_this());
}

void Operation::remove_dependency(const std::shared_ptr<Operation>& op) {
  {
    std::lock_guard lock(mutex_);
    auto it = std::find(dependencies_.begin(), dependencies_.end(), op);
    if (it == dependencies_.end()) return;
    dependencies_.erase(it);
  }
  announce_ready();
}

std::vector<std::shared_ptr<Operation>> Operation::dependencies() const {
  std::lock_guard lock(mutex_);
  return dependencies_;
}

std::shared_ptr<Operation> Operation::first_dependency() const {
  std::lock_guard lock(mutex_);
  return dependencies_.empty() ? nullptr : dependencies_.front();
}

std::string Operation::name() const {
  std::lock_guard lock(mutex_);
  return name_;
}

void Operation::set_name(std::string name) {
  std::lock_guard lock(mutex_);
  name_ = std::move(name);
}

void Operation::wait_until_finished() {
  std::unique_lock lock(mutex_);
  ++finish_waiters_;
  finished_cv_.wait(lock, [this] { return finish_announced_.load(); });
  --finish_waiters_;
}

void Operation::will_change_value(std::string_view) {}

void Operation::did_change_value(std::string_view key) {
  if (key == "isFinished") {
    if (is_finished()) announce_finished();
  } else if (key == "isReady") {
    std::shared_ptr<detail::QueueCore> queue;
    {
      std::lock_guard lock(mutex_);
      queue = queue_;
    }
    if (queue) {
      if (auto self = weak_from_this().lock()) queue->operation_may_be_ready(self, false);
    }
  }
}

void Operation::announce_finished() {
  if (finish_announced_.exchange(true)) return;
  // Finished inside its own start() on the thread that runs it: that thread goes on with the
  // queue's next operation itself.
  bool by_runner = detail::QueueCore::running_here() == this;
  std::shared_ptr<detail::QueueCore> queue;
  std::vector<std::weak_ptr<Operation>> dependents;
  {
    std::lock_guard lock(mutex_);
    queue.swap(queue_);
    dependents.swap(dependents_);
  }
  if (queue) queue->operation_finished(this, by_runner);
  for (const auto& weak : dependents) {
    if (auto dependent = weak.lock()) {
      std::shared_ptr<detail::QueueCore> dependent_queue;
      {
        std::lock_guard lock(dependent->mutex_);
        dependent_queue = dependent->queue_;
      }
      if (dependent_queue) dependent_queue->operation_may_be_ready(dependent, by_runner && dependent_queue == queue);
    }
  }
  std::lock_guard lock(mutex_);
  if (finish_waiters_ > 0) finished_cv_.notify_all();
}

void BlockOperation::main() {
  if (work_) work_();
  work_ = nullptr;
}

}  // namespace nova
