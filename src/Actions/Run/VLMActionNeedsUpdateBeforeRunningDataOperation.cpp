/*
 * Refreshes a shadow from its stored record inside a transaction.
 */
#include "Actions/Run/VLMActionNeedsUpdateBeforeRunningDataOperation.h"

#include "Core/Logging/VLMLog.h"

void VLMActionNeedsUpdateBeforeRunningDataOperation::transaction_body(nova::data::Transaction& transaction) {
  const std::shared_ptr<VLMActionShadow> shadow = find_action_shadow();
  const VLMAction action = shadow->action.in(transaction);
  if (!action) {
    ::log_error("VLMActionNeedsUpdateInteractOperation missing action");
    return;
  }
  // Loads into the shared shadow object that the action operation also holds, so that operation
  // sees the new values.
  shadow->load_action(action);
}
