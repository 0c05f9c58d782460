#include "Platform/Dispatch/OperationQueue.h"

#include "Platform/Dispatch/detail/QueueCore.h"

namespace nova {

OperationQueue::OperationQueue(std::string name, int max_concurrent_operation_count, QualityOfService qos)
    : core_(std::make_shared<detail::QueueCore>(std::move(name), max_concurrent_operation_count, qos, false)) {}

OperationQueue OperationQueue::main() {
  static auto* core = new std::shared_ptr<detail::QueueCore>(  // leaked: used until exit
      std::make_shared<detail::QueueCore>("nova.main", 1, QualityOfService::user_interactive, true));
  return OperationQueue(*core);
}

void OperationQueue::add_operation(const std::shared_ptr<Operation>& op) { core_->add({op}); }

void OperationQueue::add_operations(const std::vector<std::shared_ptr<Operation>>& ops, bool wait_until_finished) {
  if (ops.empty()) return;
  core_->add(ops);
  if (wait_until_finished) {
    for (const auto& op : ops) op->wait_until_finished();
  }
}

std::shared_ptr<Operation> OperationQueue::add_block(std::function<void()> work) {
  auto op = std::make_shared<BlockOperation>(std::move(work));
  add_operation(op);
  return op;
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const { return core_->operations(false); }
std::vector<std::shared_ptr<Operation>> OperationQueue::executing_operations() const {
  return core_->operations(true);
}
std::size_t OperationQueue::operation_count() const { return core_->count(); }
int OperationQueue::max_concurrent_operation_count() const { return core_->max_concurrent(); }
void OperationQueue::set_max_concurrent_operation_count(int count) { core_->set_max_concurrent(count); }
bool OperationQueue::is_suspended() const { return core_->suspended(); }
void OperationQueue::set_suspended(bool suspended) { core_->set_suspended(suspended); }
void OperationQueue::cancel_all_operations() { core_->cancel_all(); }
void OperationQueue::wait_until_all_operations_are_finished() { core_->wait_until_empty(); }
std::string OperationQueue::name() const { return core_->name(); }
void OperationQueue::set_name(std::string name) { core_->set_name(std::move(name)); }
QualityOfService OperationQueue::qos() const { return core_->qos(); }
bool OperationQueue::is_main() const { return core_->on_main(); }

}  // namespace nova
