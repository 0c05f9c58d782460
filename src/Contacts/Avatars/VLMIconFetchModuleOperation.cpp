/*
 * Runs the avatar sources as one chain and gathers their outcomes into a single list.
 * set_up_source attaches a block to each source that interrupts the chain once a picture is
 * present, and the closing callback reads the results of all operations in the chain.
 */
#include "Contacts/Avatars/VLMIconFetchModuleOperation.h"

#include "Contacts/Avatars/VLMIconFetch.h"
#include "Core/Errors/VLMErrorEnums.h"

namespace {

// Null stands for a source that left no result of this type, a failed one for example.
VLMIconFetchPtr outcome_of(const VLMBaseOperation& source) {
  return source.result().as<VLMIconFetchPtr>().value_or(nullptr);
}

}  // namespace

void VLMIconFetchModuleOperation::set_up_source(VLMBaseOperation& source) {
  source.cancel_interrupt_chain = true;
  source.error_interrupt_chain = false;
  source.propagate_error_to_parent = false;
  // Runs before the source counts as finished, so the next source already sees the interrupt.
  source.set_complete_block([](VLMBaseOperation& op) {
    VLMIconFetchPtr outcome = outcome_of(op);
    if (outcome && outcome->image) op.interrupt_chain = true;
  });
}

void VLMIconFetchModuleOperation::execute() {
  if (!mail_icon) {
    if (VLMOperationPtr previous = previous_operation()) {
      mail_icon = previous->result().as<VLMIconShadowPtr>().value_or(nullptr);
    }
  }
  if (!mail_icon) {
    cancel();
    return;
  }
  if (!sources) throw VLMError(operation_error::invalid_input);

  VLMOperationList chain;
  // The order of this list is the order of preference. A source the factory returns as null is
  // left out.
  for (VLMOperationPtr source : {sources->contact_source(mail_icon->mail), sources->gmail_source(mail_icon),
                                 sources->gravatar_source(mail_icon->mail), sources->storage_source(mail_icon->mail)}) {
    if (!source) continue;
    set_up_source(*source);
    chain.push_back(std::move(source));
  }
  // The callback holds the operation weakly and does nothing if it is gone by then.
  std::weak_ptr<VLMBaseOperation> weak = shared_operation();
  run_children_then(chain, [weak](const VLMOperationList& ops) {
    VLMOperationPtr self = weak.lock();
    if (!self) return;
    VLMIconFetchList outcomes;
    for (const VLMOperationPtr& op : ops) {
      if (VLMIconFetchPtr outcome = outcome_of(*op)) outcomes.push_back(std::move(outcome));
    }
    self->finish(outcomes, std::nullopt);
  });
}
