#include "Core/Operations/VLMBaseOperation.h"

#include "Core/Logging/VLMLog.h"

#include <cxxabi.h>

#include <cstdlib>
#include <stdexcept>

namespace {

std::string state_key(VLMBaseOperation::State state) {
  return std::string("is") + VLMBaseOperation::state_text(state);
}

std::string demangled_name(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  return name;
}

// What a body's throw becomes: a VLMError as itself, anything else as a foreign error.
VLMError error_from(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const VLMError& error) {
    return error;
  } catch (const std::exception& error) {
    return VLMError::foreign("std.exception", 0, error.what());
  } catch (...) {
    return VLMError::foreign("unknown", 0, "unknown failure");
  }
}

}  // namespace

const char* VLMBaseOperation::state_text(State state) {
  switch (state) {
    case State::ready: return "Ready";
    case State::executing: return "Executing";
    case State::finished: return "Finished";
  }
  return "Ready";
}

VLMBaseOperation::VLMBaseOperation() = default;

VLMBaseOperation::~VLMBaseOperation() {
  VLMOperationPtr parent;
  {
    std::lock_guard lock(fields_mutex_);
    parent.swap(parent_);
  }
  parent.reset();
  // The tag is taken after the parent was cleared, so its depth is 0. The class is the one seen
  // while the operation lived (here only the base is left).
  if (enable_op_log.load()) {
    const std::type_info* type = class_type_.load();
    log_verbose("deinit  0 " + demangled_name(type ? *type : typeid(VLMBaseOperation)));
  }
}

// ---- Fields -------------------------------------------------------------------------------------

VLMValue VLMBaseOperation::result() const {
  std::lock_guard lock(fields_mutex_);
  return result_;
}

std::optional<VLMError> VLMBaseOperation::error() const {
  std::lock_guard lock(fields_mutex_);
  return error_;
}

VLMOperationPtr VLMBaseOperation::parent() const {
  std::lock_guard lock(fields_mutex_);
  return parent_;
}

VLMOperationList VLMBaseOperation::children_ops() const {
  std::lock_guard lock(fields_mutex_);
  return children_ops_;
}

nova::OperationQueue& VLMBaseOperation::sub_queue() {
  std::call_once(sub_queue_once_, [this] {
    sub_queue_ = std::make_unique<nova::OperationQueue>(std::string(), 1);
    sub_queue_made_.store(sub_queue_.get());
  });
  return *sub_queue_;
}

void VLMBaseOperation::set_input_block(Block block) {
  std::lock_guard lock(fields_mutex_);
  input_block_ = std::move(block);
}
void VLMBaseOperation::set_execute_block(Block block) {
  std::lock_guard lock(fields_mutex_);
  execute_block_ = std::move(block);
}
void VLMBaseOperation::set_complete_block(Block block) {
  std::lock_guard lock(fields_mutex_);
  complete_block_ = std::move(block);
}
void VLMBaseOperation::set_end_block(Block block) {
  std::lock_guard lock(fields_mutex_);
  end_block_ = std::move(block);
}
bool VLMBaseOperation::has_input_block() const {
  std::lock_guard lock(fields_mutex_);
  return static_cast<bool>(input_block_);
}
bool VLMBaseOperation::has_execute_block() const {
  std::lock_guard lock(fields_mutex_);
  return static_cast<bool>(execute_block_);
}
bool VLMBaseOperation::has_complete_block() const {
  std::lock_guard lock(fields_mutex_);
  return static_cast<bool>(complete_block_);
}
bool VLMBaseOperation::has_end_block() const {
  std::lock_guard lock(fields_mutex_);
  return static_cast<bool>(end_block_);
}

VLMBaseOperation::Block VLMBaseOperation::take_block(Block VLMBaseOperation::*field) {
  std::lock_guard lock(fields_mutex_);
  Block block = std::move(this->*field);
  this->*field = nullptr;
  return block;
}

void VLMBaseOperation::run_block(Block block) {
  if (!block) return;
  // The block gets the operation, never a reference it keeps; the operation stays alive for the
  // length of the call.
  VLMOperationPtr self = shared_operation();
  block(*this);
}

// ---- Virtual operations -------------------------------------------------------------------------

void VLMBaseOperation::cancel_operation(bool finish) {
  if (ensure_execution.load()) return;
  if (finish_claimed_.load() || is_finished()) {
    log_warn("cannot cancel op isFinished " + tag());
    return;
  }
  // The mark is set now; the queue hears that the operation became ready only at the end, so
  // that a waiting operation's blocks run here, on the cancelling thread, before its queue can
  // start it.
  bool newly_cancelled = mark_cancelled();
  if (nova::OperationQueue* children = sub_queue_made_.load()) children->cancel_all_operations();
  // Read after the mark: main() sets executing before it looks at the mark, so either it sees
  // the mark or this sees executing.
  bool executing = is_executing();
  if (executing || is_ready()) {
    // A cancelled operation that has not started finishes its blocks now and keeps its state
    // until its queue starts it and main() finishes it.
    if (finish) finish_operation(VLMValue(), std::nullopt, executing);
  } else {
    log_warn("cannot cancel op not ready " + tag());
  }
  if (newly_cancelled) announce_ready();
}

bool VLMBaseOperation::should_execute() { return true; }

void VLMBaseOperation::execute() {}

void VLMBaseOperation::finish(VLMValue result, std::optional<VLMError> error) {
  finish_operation(std::move(result), std::move(error), true);
}

void VLMBaseOperation::finish_operation(VLMValue result, std::optional<VLMError> error, bool change_state) {
  // Held for the whole finish: once the state is finished the queue lets go of the operation.
  VLMOperationPtr self = shared_operation();

  // The move to finished is claimed once; any other finish, now or later, is "already finished".
  bool already = change_state ? finish_claimed_.exchange(true) : finish_claimed_.load();
  if (already || is_finished()) {
    if (!is_cancelled()) log_warn("operation already finished " + description());
    return;
  }

  bool has_result = result.has_value();
  {
    std::lock_guard lock(fields_mutex_);
    result_ = std::move(result);
    if (!error_ && error) error_ = error;
  }

  if (error) {
    if (log_error.load()) ::log_error("op_error " + tag() + " " + error->localized_description());
    if (propagate_error_to_parent.load()) {
      for (VLMOperationPtr ancestor = parent(); ancestor; ancestor = ancestor->parent()) {
        {
          std::lock_guard lock(ancestor->fields_mutex_);
          ancestor->error_ = error;
        }
        ancestor->propagated_error.store(true);
      }
    }
  }

  run_block(take_block(&VLMBaseOperation::complete_block_));

  VLMOperationList children;
  {
    std::lock_guard lock(fields_mutex_);
    children.swap(children_ops_);
  }
  children.clear();

  // Before the state changes, so that the next operation of the chain already sees it.
  if (interrupt_chain_on_result.load() && has_result) interrupt_chain.store(true);

  if (change_state) set_state(State::finished);

  run_block(take_block(&VLMBaseOperation::end_block_));

  VLMOperationPtr parent;
  {
    std::lock_guard lock(fields_mutex_);
    parent.swap(parent_);
  }
}

void VLMBaseOperation::add_children(const VLMOperationList& ops) {
  VLMOperationPtr self = shared_operation();
  if (!self) throw std::logic_error("add_children: the operation must be owned by a std::shared_ptr");
  for (const auto& op : ops) {
    if (!op) continue;
    {
      std::lock_guard lock(op->fields_mutex_);
      op->parent_ = self;
    }
    std::lock_guard lock(fields_mutex_);
    children_ops_.push_back(op);
  }
}

VLMOperationPtr VLMBaseOperation::previous_operation() const {
  return std::dynamic_pointer_cast<VLMBaseOperation>(first_dependency());
}

VLMOperationList VLMBaseOperation::previous_operations() const {
  VLMOperationList chain;
  for (VLMOperationPtr op = previous_operation(); op; op = op->previous_operation()) chain.push_back(op);
  return chain;
}

// ---- Platform operations ------------------------------------------------------------------------

void VLMBaseOperation::start() {
  if (is_finished()) return;  // finished before its queue reached it: there is no way back
  class_type_.store(&typeid(*this));
  set_state(State::ready);
  main();
}

void VLMBaseOperation::main() {
  set_state(State::executing);

  if (Block input = take_block(&VLMBaseOperation::input_block_)) {
    try {
      run_block(std::move(input));
    } catch (...) {
      fail_from_exception(std::current_exception(), true);
      return;
    }
  }

  if (!ensure_execution.load()) {
    if (is_cancelled()) {
      finish(VLMValue(), std::nullopt);
      return;
    }
    VLMOperationPtr previous = previous_operation();
    if (previous) {
      if (previous->interrupt_chain.load() || (cancel_interrupt_chain.load() && previous->is_cancelled()) ||
          (error_interrupt_chain.load() && previous->error())) {
        cancel();
        return;
      }
    }
  }

  bool wanted;
  try {
    wanted = should_execute();
  } catch (...) {
    fail_from_exception(std::current_exception(), false);
    return;
  }
  if (!wanted) {
    finish(VLMValue(), std::nullopt);
    return;
  }

  try {
    if (Block body = take_block(&VLMBaseOperation::execute_block_)) {
      run_block(std::move(body));
    } else {
      execute();
    }
  } catch (...) {
    fail_from_exception(std::current_exception(), false);
  }
}

void VLMBaseOperation::fail_from_exception(std::exception_ptr failure, bool from_input_block) {
  VLMError error = error_from(failure);
  if (from_input_block) {
    cancel_operation(false);
  } else {
    ::log_error("operation error " + description() + " " + error.text());
  }
  finish(VLMValue(), error);
}

void VLMBaseOperation::cancel() { cancel_operation(true); }

std::string VLMBaseOperation::description() const {
  std::optional<VLMError> own_error = error();
  std::string text = tag() + " " + result().text() + " " + (own_error ? own_error->text() : std::string("nil")) +
                     " isCancelled " + (is_cancelled() ? "true" : "false");
  return redact_secrets(text);
}

void VLMBaseOperation::will_change_value(std::string_view key) { nova::Operation::will_change_value(key); }
void VLMBaseOperation::did_change_value(std::string_view key) { nova::Operation::did_change_value(key); }

void VLMBaseOperation::set_state(State state) {
  State old = state_.load();
  std::string old_key = state_key(old);
  std::string new_key = state_key(state);
  will_change_value(old_key);
  will_change_value(new_key);
  state_.store(state);
  did_change_value(new_key);
  did_change_value(old_key);
}

// ---- Helpers ------------------------------------------------------------------------------------

std::size_t VLMBaseOperation::depth() const {
  std::size_t depth = 0;
  for (VLMOperationPtr op = parent(); op; op = op->parent()) ++depth;
  return depth;
}

std::string VLMBaseOperation::tag() const {
  std::size_t ancestors = depth();
  return std::string(ancestors, '-') + " " + std::to_string(ancestors) + " " + class_name();
}

std::string VLMBaseOperation::class_name() const {
  const std::type_info& type = typeid(*this);
  class_type_.store(&type);
  return demangled_name(type);
}

VLMOperationPtr VLMBaseOperation::shared_operation() {
  return std::static_pointer_cast<VLMBaseOperation>(weak_from_this().lock());
}
