/*
 * Finds the operation's action, links the two and hands control to run_action.
 */
#include "Actions/Run/VLMActionGenericOperation.h"

#include "Core/Errors/VLMErrorEnums.h"

void VLMActionGenericOperation::execute() {
  // Set before the lookup, so an operation that finds no action still counts as begun.
  started_.store(true);
  std::shared_ptr<VLMActionShadow> shadow;
  try {
    shadow = find_action_shadow();
  } catch (const VLMError& error) {
    finish(VLMValue(), error);
    return;
  }
  shadow->related_operation = shared_operation();
  run_action(shadow);
}

void VLMActionGenericOperation::run_action(const std::shared_ptr<VLMActionShadow>& /*shadow*/) {
  throw VLMError(action_error::cannot_execute_none);
}
